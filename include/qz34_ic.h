/* qz34_ic.h - the public interface of qz34_ic.dll, the "IC34" image control.
   Plain C; usable from C and C++. Link with lib/qz34_ic.lib (MSVC, lld-link) or lib/libqz34_ic.dll.a
   (mingw-w64) of the package that scripts/package writes, or use its CMake package
   (find_package(qz34_ic CONFIG), target qz34_ic::qz34_ic). docs/ documents every message, record,
   notification, error code and function declared here. */
#ifndef QZ34_IC_H
#define QZ34_IC_H

#include <stddef.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef QZ34_IC_BUILDING
#define QZ34_IC_API __declspec(dllexport)
#else
#define QZ34_IC_API __declspec(dllimport)
#endif

/* The window class every control belongs to. */
#define IC_CLASS_NAME L"IC34"

/* Records are packed and little-endian. */
#pragma pack(push, 1)

/* Creation options for CreateImageControlEx (36 bytes). */
typedef struct ICCreateOptions {
    DWORD style;         /* window style; WS_CHILD is always added */
    DWORD options;       /* IC_OPTION_* bits; other bits are carried along */
    BYTE reserved[28];   /* copied into ICCreateParams unchanged */
} ICCreateOptions;

/* The creation parameter that CreateImageControlEx hands to CreateWindowExW (60 bytes). A host
   calling CreateWindowExW itself may pass one of these, a bare RECT, or NULL. */
typedef struct ICCreateParams {
    RECT rect;                /* rectangle in the parent at 100 % zoom */
    DWORD magic;              /* IC_CREATE_MAGIC */
    DWORD size;               /* 60 */
    ICCreateOptions options;
} ICCreateParams;

/* The record of message ICM_LOAD (1626), 72 bytes. Set file to INVALID_HANDLE_VALUE to load from
   memory: data and length name the bytes (length 0 only for a transfer block, whose header
   carries its size). */
typedef struct ICLoadRequest {
    WORD size;             /* sizeof(ICLoadRequest); at least 72 */
    ULONGLONG file;        /* open file handle positioned at the start of the file */
    ULONGLONG data;        /* memory form: address of the bytes */
    DWORD length;          /* memory form: number of bytes */
    BYTE reserved1[22];
    DWORD flags;           /* in/out: IC_LOAD_HAS_FILE_NAME or IC_LOAD_NO_FILE_NAME on return */
    BYTE reserved2[24];
} ICLoadRequest;

/* The record of message ICM_SAVE (1627), 80 bytes; records of 72 to 79 bytes have no clip. The
   destination is the first that is set: buffer (copy out what a prepare step made), file (write a
   transfer block), dc (record into a metafile DC); with none the control prepares the result and
   reports its size in length. */
typedef struct ICSaveRequest {
    WORD size;              /* sizeof(ICSaveRequest); at least 72 */
    ULONGLONG file;         /* open file handle to write to, or INVALID_HANDLE_VALUE */
    ULONGLONG buffer;       /* copy-out: the host's buffer, or 0 */
    DWORD length;           /* in: buffer capacity (0: the prepared size); out: bytes prepared or delivered */
    WORD format;            /* IC_FORMAT_* export number or a higher encoder position; 0: own format */
    WORD fallbackMask;      /* IC_FORMATBIT_* */
    WORD allowedMask;       /* IC_FORMATBIT_*; 0: any */
    ULONGLONG directory;    /* const WCHAR*: folder of the reference file, or 0 */
    ULONGLONG fileName;     /* const WCHAR*: name of the reference file, or 0 */
    DWORD flags;            /* IC_SAVE_*; the control may rewrite IC_SAVE_EMBED and IC_SAVE_REFERENCE */
    WORD quality;           /* 1 to 100; anything else means 100 */
    WORD resolution;        /* output dpi; 0: defaultResolution; DC destination: 1 draws a placeholder */
    ULONGLONG dc;           /* HDC of a metafile being recorded, or 0 */
    ULONGLONG target;       /* const RECT*: target rectangle, or 0 */
    WORD defaultResolution; /* output dpi when resolution is 0 */
    WORD reserved;
    ULONGLONG clip;         /* const RECT*: clip rectangle, or 0 */
} ICSaveRequest;

/* The record of message ICM_LOADRECORD (1628), 24 bytes: a file name, or else a global block. */
typedef struct ICLoadRecord {
    WORD size;             /* not checked */
    WORD formatHint;       /* 1 to 8 labels the loaded picture with that format; 0 keeps what was found */
    ULONGLONG fileName;    /* address of a NUL-terminated UTF-16 name, or 0 */
    ULONGLONG block;       /* HGLOBAL with an encoded picture, used when fileName is 0 */
    DWORD length;          /* bytes of the block; 0 takes GlobalSize */
} ICLoadRecord;

#pragma pack(pop)

#define IC_SAVE_EMBED 0x100u          /* the transfer block carries the picture */
#define IC_SAVE_REFERENCE 0x400u      /* the transfer block names a file */
#define IC_SAVE_VERSION_120 0x200u    /* no item list; otherwise version 220 */
#define IC_SAVE_NAME_HAS_EXT 0x800u   /* fileName already ends in its extension */
#define IC_SAVE_TRANSFER_PNG 0x1000u  /* PNG, embedded, with the data-transfer group */
#define IC_SAVE_RAW_BYTES 0x2000u     /* copy-out delivers the encoded file, no transfer block */
#define IC_SAVE_DISPLAYED 0x4000u     /* at the displayed size (scale percentages and zoom) */
#define IC_SAVE_ALL_PAGES 0x8000u     /* every page in one multi-page TIFF; without it the page shown */

/* Export numbers (ICSaveRequest.format) and format bits (its masks). */
#define IC_FORMAT_BMP 1
#define IC_FORMAT_WMF 2
#define IC_FORMAT_PNG 3
#define IC_FORMAT_JPEG 4
#define IC_FORMAT_EMF 5
#define IC_FORMAT_TIFF 6
#define IC_FORMAT_GIF 7
#define IC_FORMAT_SVG 8
#define IC_FORMATBIT_WMF 0x01u
#define IC_FORMATBIT_BMP 0x02u
#define IC_FORMATBIT_PNG 0x04u
#define IC_FORMATBIT_JPEG 0x08u
#define IC_FORMATBIT_EMF 0x10u
#define IC_FORMATBIT_TIFF 0x20u
#define IC_FORMATBIT_GIF 0x40u
#define IC_FORMATBIT_SVG 0x80u

#define IC_LOAD_NO_FILE_NAME 0x100u
#define IC_LOAD_HAS_FILE_NAME 0x400u

#define IC_CREATE_MAGIC 0x47963882u
#define IC_OPTION_FORWARD_EDIT_KEYS 0x1u
/* Photos as they were taken (both off by default, so that sizes stay as the file stores them):
   a JPEG or TIFF is shown, measured, saved into other formats and copied upright by its Exif
   Orientation tag, and the pixels of a frame with an embedded colour profile are transformed to
   sRGB where the system's imaging component can. A save in the picture's own format still hands
   out the file as it came. */
#define IC_OPTION_EXIF_ORIENTATION 0x2u
#define IC_OPTION_COLOR_PROFILE 0x4u
/* PageUp and PageDown show the previous and the next page (ICM_SELECTPAGE); off by default, so
   that a host's own use of these keys stays as it was. */
#define IC_OPTION_PAGE_KEYS 0x8u

#ifdef __cplusplus
#define IC_STATIC_ASSERT static_assert
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define IC_STATIC_ASSERT _Static_assert
#else
/* C89 and C99 compilers (MSVC without /std:c11): an array of negative size stops the build. */
#define IC_STATIC_ASSERT_JOIN(a, b) a##b
#define IC_STATIC_ASSERT_NAME(line) IC_STATIC_ASSERT_JOIN(ic_static_assert_, line)
#define IC_STATIC_ASSERT(condition, message) typedef char IC_STATIC_ASSERT_NAME(__LINE__)[(condition) ? 1 : -1]
#endif
IC_STATIC_ASSERT(sizeof(ICCreateOptions) == 36, "ICCreateOptions is 36 bytes");
IC_STATIC_ASSERT(sizeof(ICCreateParams) == 60, "ICCreateParams is 60 bytes");
IC_STATIC_ASSERT(offsetof(ICCreateParams, magic) == 16, "magic at 16");
IC_STATIC_ASSERT(offsetof(ICCreateParams, options) == 24, "options at 24");
IC_STATIC_ASSERT(sizeof(ICLoadRecord) == 24, "ICLoadRecord is 24 bytes");
IC_STATIC_ASSERT(sizeof(ICLoadRequest) == 72, "ICLoadRequest is 72 bytes");
IC_STATIC_ASSERT(offsetof(ICLoadRequest, file) == 2, "file at 2");
IC_STATIC_ASSERT(offsetof(ICLoadRequest, data) == 10, "data at 10");
IC_STATIC_ASSERT(offsetof(ICLoadRequest, length) == 18, "length at 18");
IC_STATIC_ASSERT(offsetof(ICLoadRequest, flags) == 44, "flags at 44");
IC_STATIC_ASSERT(sizeof(ICSaveRequest) == 80, "ICSaveRequest is 80 bytes");
IC_STATIC_ASSERT(offsetof(ICSaveRequest, format) == 22, "format at 22");
IC_STATIC_ASSERT(offsetof(ICSaveRequest, flags) == 44, "flags at 44");
IC_STATIC_ASSERT(offsetof(ICSaveRequest, dc) == 52, "dc at 52");
IC_STATIC_ASSERT(offsetof(ICSaveRequest, defaultResolution) == 68, "defaultResolution at 68");
IC_STATIC_ASSERT(offsetof(ICSaveRequest, clip) == 72, "clip at 72");

/* Messages (WM_USER + offset). */
#define ICM_RESERVED_1125      (WM_USER + 101)
#define ICM_GETSTYLE           (WM_USER + 102) /* 1126: styleFlags */
#define ICM_RESERVED_1127      (WM_USER + 103)
#define ICM_SETSTYLE           (WM_USER + 104) /* 1128: wParam request bits; returns the old word */
#define ICM_GETSIZE            (WM_USER + 105) /* 1129: wParam 0 natural, else display size */
#define ICM_SETSCALEMODE       (WM_USER + 106) /* 1130 */
#define ICM_GETSCALE           (WM_USER + 107) /* 1131 */
#define ICM_RESERVED_1132      (WM_USER + 108)
#define ICM_RESERVED_1133      (WM_USER + 109)
#define ICM_GETFILTERPOS       (WM_USER + 110) /* 1134 */
#define ICM_GETRESOLUTION      (WM_USER + 111) /* 1135 */
#define ICM_SETCLIPFORMAT      (WM_USER + 112) /* 1136 */
#define ICM_PASTEFROM          (WM_USER + 113) /* 1137 */
#define ICM_GETEXPORTFILTERS   (WM_USER + 114) /* 1138 */
#define ICM_DRAWZOOMED         (WM_USER + 200) /* 1224 */
#define ICM_GETSOURCE          (WM_USER + 600) /* 1624 */
#define ICM_LOAD               (WM_USER + 602) /* 1626 */
#define ICM_SAVE               (WM_USER + 603) /* 1627 */
#define ICM_LOADRECORD         (WM_USER + 604) /* 1628 */
#define ICM_SAVEBLOCK          (WM_USER + 1000) /* 2024 */
#define ICM_BLOCKSIZE          (WM_USER + 1001) /* 2025 */
#define ICM_LOADBLOCKFILE      (WM_USER + 1002) /* 2026 */
#define ICM_LOADBLOCK          (WM_USER + 1003) /* 2027 */
#define ICM_DRAW               (WM_USER + 1004) /* 2028 */
#define ICM_SAVEBLOCKFILE      (WM_USER + 1005) /* 2029 */
#define ICM_SETZOOM            (WM_USER + 1006) /* 2030 */
#define ICM_DRAWFRAME          (WM_USER + 1009) /* 2033 */
#define ICM_GETZOOM            (WM_USER + 1014) /* 2038 */
#define ICM_GETDPIOVERRIDE     (WM_USER + 1114) /* 2138 */
#define ICM_SETDPIOVERRIDE     (WM_USER + 1115) /* 2139 */
#define ICM_GETPAGECOUNT       (WM_USER + 1116) /* 2140: the picture's pages; 0 without a picture */
#define ICM_GETPAGE            (WM_USER + 1117) /* 2141: the zero-based page shown */
#define ICM_SELECTPAGE         (WM_USER + 1118) /* 2142: wParam the zero-based page; 1, or 0 and IC_ERROR_PAGE_OUT_OF_RANGE */

/* WM_COMMAND notification codes (high word of wParam). */
#define ICN_LBUTTONDOWN   0x700 /* posted */
#define ICN_LBUTTONDBLCLK 0x701 /* posted */
#define ICN_ERROR         0x702 /* sent; read the code with GetICErrorCode */
#define ICN_CUT           0x703 /* posted: a keyboard cut or delete removed the image */
#define ICN_PASTED        0x704 /* posted: a keyboard paste put a new image in */
#define ICN_CUTTING       0x705 /* sent: a keyboard cut or delete is about to remove the image */
#define ICN_PAGECHANGED   0x706 /* posted: another page of the picture is shown (ICM_SELECTPAGE) */

/* Error codes, as GetICErrorCode returns them after notification ICN_ERROR: the library's 32-bit
   code without its top byte (the category). The reference (docs/error-codes.md) gives the category,
   the meaning of each and the messages that report it. */
#define IC_ERROR_NONE 0x000000u
/* area 0x00: shared: files, data, faults */
#define IC_ERROR_FILE_OPEN_READ               0x030001u
#define IC_ERROR_FILE_CREATE                  0x030002u
#define IC_ERROR_FILE_READ                    0x030003u
#define IC_ERROR_FILE_WRITE                   0x030004u
#define IC_ERROR_FILE_POSITION                0x030005u
#define IC_ERROR_FILE_SIZE                    0x030006u
#define IC_ERROR_NO_IMAGE_DATA                0x030007u
#define IC_ERROR_UNKNOWN_FORMAT               0x030008u
#define IC_ERROR_DAMAGED_IMAGE                0x030009u
#define IC_ERROR_HARDWARE_FAULT               0x030010u
/* area 0x01: clipboard */
#define IC_ERROR_CLIPBOARD_OPEN               0x030100u
#define IC_ERROR_CLIPBOARD_NO_DATA            0x030101u
#define IC_ERROR_CLIPBOARD_BAD_DATA           0x030102u
#define IC_ERROR_RENDER_MEMORY                0x030103u
#define IC_ERROR_RENDER_FAILED                0x030104u
#define IC_ERROR_COPY_MEMORY                  0x030105u
#define IC_ERROR_COPY_FAILED                  0x030106u
#define IC_ERROR_PASTE_MEMORY                 0x030107u
#define IC_ERROR_PASTE_FAILED                 0x030108u
/* area 0x03: transfer blocks (2024 to 2027, 2029) */
#define IC_ERROR_LOADBLOCKFILE_MEMORY         0x030301u
#define IC_ERROR_LOADBLOCKFILE_FAILED         0x030302u
#define IC_ERROR_SAVEBLOCKFILE_MEMORY         0x030303u
#define IC_ERROR_SAVEBLOCKFILE_FAILED         0x030304u
#define IC_ERROR_BLOCKSIZE_MEMORY             0x030305u
#define IC_ERROR_BLOCKSIZE_FAILED             0x030306u
#define IC_ERROR_SAVEBLOCK_NO_DESTINATION     0x030307u
#define IC_ERROR_SAVEBLOCK_MEMORY             0x030308u
#define IC_ERROR_SAVEBLOCK_FAILED             0x030309u
#define IC_ERROR_LOADBLOCK_NO_SOURCE          0x03030Au
#define IC_ERROR_LOADBLOCK_MEMORY             0x03030Bu
#define IC_ERROR_LOADBLOCK_FAILED             0x03030Cu
#define IC_ERROR_BLOCK_VERSION                0x03030Du
#define IC_ERROR_BLOCK_HEADER                 0x03030Eu
#define IC_ERROR_BLOCK_NAME_AREA              0x03030Fu
#define IC_ERROR_BLOCK_ITEM_SIZE              0x030310u
/* area 0x04: loading by format */
#define IC_ERROR_VECTOR_FORMAT                0x030401u
#define IC_ERROR_WMF_PLACEABLE_BITS           0x030402u
#define IC_ERROR_WMF_BITS                     0x030403u
/* area 0x05: save request (1627) */
#define IC_ERROR_SAVE_ENCODER                 0x030500u
#define IC_ERROR_SAVE_NO_REFERENCE            0x030501u
#define IC_ERROR_SAVE_NO_EMBED                0x030502u
#define IC_ERROR_SAVE_BUFFER_SMALL            0x030503u
#define IC_ERROR_SAVE_DECODE                  0x030504u
#define IC_ERROR_SAVE_PLACEHOLDER             0x030505u
#define IC_ERROR_SAVE_BAD_TARGET              0x030506u
#define IC_ERROR_SAVE_NOTHING_VISIBLE         0x030507u
#define IC_ERROR_SAVE_KEEP_ENCODING           0x030508u
#define IC_ERROR_SAVE_ALL_PAGES_RESIZED       0x030509u
/* area 0x06: metafile bits */
#define IC_ERROR_EMF_BITS_SIZE                0x030600u
#define IC_ERROR_EMF_BITS_COPY                0x030601u
/* area 0x08: file writing */
#define IC_ERROR_EMPTY_FILE_NAME              0x030802u
#define IC_ERROR_FOLDER_CREATE                0x030803u
/* area 0x09: control messages */
#define IC_ERROR_DRAW_NO_TARGET               0x030900u
#define IC_ERROR_DRAW_MEMORY                  0x030901u
#define IC_ERROR_DRAW_FAILED                  0x030902u
#define IC_ERROR_LOAD_BAD_REQUEST             0x030905u
#define IC_ERROR_LOAD_MEMORY                  0x030906u
#define IC_ERROR_LOAD_FAILED                  0x030907u
#define IC_ERROR_SAVE_BAD_REQUEST             0x030908u
#define IC_ERROR_SAVE_MEMORY                  0x030909u
#define IC_ERROR_SAVE_FAILED                  0x03090Au
#define IC_ERROR_GETSIZE_MEMORY               0x03090Bu
#define IC_ERROR_GETSIZE_FAILED               0x03090Cu
#define IC_ERROR_SETSTYLE_MEMORY              0x03090Du
#define IC_ERROR_SETSTYLE_FAILED              0x03090Eu
#define IC_ERROR_SETZOOM_MEMORY               0x03090Fu
#define IC_ERROR_SETZOOM_FAILED               0x030910u
#define IC_ERROR_KEYDOWN_MEMORY               0x030911u
#define IC_ERROR_KEYDOWN_FAILED               0x030912u
#define IC_ERROR_MOVE_MEMORY                  0x030913u
#define IC_ERROR_MOVE_FAILED                  0x030914u
#define IC_ERROR_GETSCALE_MEMORY              0x030915u
#define IC_ERROR_GETSCALE_FAILED              0x030916u
#define IC_ERROR_GETFILTERPOS_MEMORY          0x030917u
#define IC_ERROR_GETFILTERPOS_FAILED          0x030918u
#define IC_ERROR_GETOBJECT_MEMORY             0x030919u
#define IC_ERROR_GETOBJECT_FAILED             0x03091Au
#define IC_ERROR_SELECTPAGE_MEMORY            0x03091Bu
#define IC_ERROR_SELECTPAGE_FAILED            0x03091Cu
#define IC_ERROR_PAGE_OUT_OF_RANGE            0x03091Du
/* area 0x0C: loading pipeline */
#define IC_ERROR_NO_FILE_NAME                 0x030C01u
/* area 0x0F: bitmap pixels */
#define IC_ERROR_BITMAP_NO_PIXELS             0x030F01u
/* area 0x10: decoding through the imaging component */
#define IC_ERROR_DECODE_INVALID_ARG           0x031000u
#define IC_ERROR_DECODE_MEMORY                0x031001u
#define IC_ERROR_DECODE_NOT_IMPLEMENTED       0x031002u
#define IC_ERROR_DECODE_ACCESS_DENIED         0x031003u
#define IC_ERROR_DECODE_NO_BYTES              0x031004u
#define IC_ERROR_DECODE_FACTORY               0x031005u
#define IC_ERROR_DECODE_STREAM                0x031006u
#define IC_ERROR_DECODE_STREAM_INIT           0x031007u
#define IC_ERROR_DECODE_DECODER               0x031008u
#define IC_ERROR_DECODE_DECODER_INIT          0x031009u
#define IC_ERROR_DECODE_FRAME_COUNT           0x03100Au
#define IC_ERROR_DECODE_FRAME                 0x03100Bu
#define IC_ERROR_DECODE_FRAME_PROPERTIES      0x03100Cu
#define IC_ERROR_DECODE_PIXEL_FORMAT_CHANGED  0x03100Du
#define IC_ERROR_DECODE_DIB                   0x03100Eu
#define IC_ERROR_DECODE_COPY_PIXELS           0x03100Fu
#define IC_ERROR_DECODE_CONVERTER             0x031010u
#define IC_ERROR_DECODE_CANNOT_CONVERT        0x031011u
#define IC_ERROR_DECODE_CONVERTER_INIT        0x031012u
#define IC_ERROR_DECODE_CONVERTED_PIXELS      0x031013u
/* area 0x11: encoding through the imaging component */
#define IC_ERROR_ENCODE_INVALID_ARG           0x031100u
#define IC_ERROR_ENCODE_MEMORY                0x031101u
#define IC_ERROR_ENCODE_NOT_IMPLEMENTED       0x031102u
#define IC_ERROR_ENCODE_ACCESS_DENIED         0x031103u
#define IC_ERROR_ENCODE_MEMORY_STREAM         0x031104u
#define IC_ERROR_ENCODE_FACTORY               0x031105u
#define IC_ERROR_ENCODE_BITMAP                0x031106u
#define IC_ERROR_ENCODE_BITMAP_SIZE           0x031107u
#define IC_ERROR_ENCODE_STREAM                0x031108u
#define IC_ERROR_ENCODE_STREAM_INIT           0x031109u
#define IC_ERROR_ENCODE_ENCODER               0x03110Au
#define IC_ERROR_ENCODE_ENCODER_INIT          0x03110Bu
#define IC_ERROR_ENCODE_FRAME                 0x03110Cu
#define IC_ERROR_ENCODE_OPTIONS               0x03110Du
#define IC_ERROR_ENCODE_FRAME_SETUP           0x03110Eu
#define IC_ERROR_ENCODE_WRITE_PIXELS          0x03110Fu
#define IC_ERROR_ENCODE_FRAME_COMMIT          0x031110u
#define IC_ERROR_ENCODE_ENCODER_COMMIT        0x031111u
#define IC_ERROR_ENCODE_STREAM_COMMIT         0x031112u
#define IC_ERROR_ENCODE_STREAM_SIZE           0x031113u
#define IC_ERROR_ENCODE_STREAM_MEMORY         0x031114u
/* area 0x12: metafile bits */
#define IC_ERROR_WMF_BITS_SIZE                0x031200u
#define IC_ERROR_WMF_BITS_COPY                0x031201u
/* area 0x13: window procedure and painting */
#define IC_ERROR_WNDPROC_MEMORY               0x031300u
#define IC_ERROR_WNDPROC_FAILED               0x031301u
#define IC_ERROR_PAINT_MEMORY                 0x031302u
#define IC_ERROR_PAINT_FAILED                 0x031303u
#define IC_ERROR_GETSOURCE_MEMORY             0x031304u
#define IC_ERROR_GETSOURCE_FAILED             0x031305u
#define IC_ERROR_DRAWFRAME_MEMORY             0x031306u
#define IC_ERROR_DRAWFRAME_FAILED             0x031307u
/* area 0x14: dispatcher */
#define IC_ERROR_NOT_SUPPORTED                0x031400u

QZ34_IC_API HWND WINAPI CreateImageControl(HWND parent, UINT id, const RECT* rect);
QZ34_IC_API HWND WINAPI CreateImageControlEx(HWND parent, UINT id, const RECT* rect, const ICCreateOptions* options);
QZ34_IC_API LRESULT WINAPI IC_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
QZ34_IC_API DWORD WINAPI GetICErrorCode(void);
QZ34_IC_API int WINAPI ICGetVersion(void);
QZ34_IC_API int WINAPI ICFreeAllLibraries(void);

/* Clipboard queries; flags bit IC_CLIPBOARD_INTERNAL (the style bit 0x2000) asks the process's
   internal clipboard instead of the system's. ICGetAvailableClipboardFormats writes at most
   count of CF_BITMAP, CF_METAFILEPICT, CF_TIFF, CF_DIB and CF_ENHMETAFILE in clipboard order. */
#define IC_CLIPBOARD_INTERNAL 0x2000u
QZ34_IC_API BOOL WINAPI ICCanPaste(WORD flags);
QZ34_IC_API WORD WINAPI ICGetAvailableClipboardFormats(WORD flags, WORD* formats, WORD count);
QZ34_IC_API void WINAPI ICClearInternalClipboard(void);

/* File-dialog filter lists (name NUL pattern NUL ... NUL) for reading and for writing. The caller
   owns the GMEM_FIXED block and frees it with GlobalFree. */
QZ34_IC_API HGLOBAL WINAPI GetFilterStringsW(void);
QZ34_IC_API HGLOBAL WINAPI GetImageExportFiltersW(void);

#ifdef __cplusplus
}
#endif

#endif /* QZ34_IC_H */
