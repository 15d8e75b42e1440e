"""Builds the two example hosts from the unpacked zip alone and checks what they draw under Wine.

The C host is compiled twice with plain compiler command lines: once linked by GNU ld against
lib/libqz34_ic.dll.a, once by lld against lib/qz34_ic.lib (the MSVC-format import library); a small
MSVC-ABI probe is linked by lld-link against qz34_ic.lib alone and run. The C++
host is configured with CMake and finds the package through CMAKE_PREFIX_PATH. No command and no
generated build file may mention the source tree. Each host then loads a picture of four coloured
quadrants and writes what the control draws (WM_PRINTCLIENT) as a BMP; the snapshots must show the
picture's pixels where the control's layout puts them.
"""
import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

from PIL import Image

QUADRANTS = [(200, 30, 40), (30, 160, 60), (20, 40, 220), (240, 200, 20)]  # top left, top right, bottom left, bottom right
WIDTH, HEIGHT = 64, 48
BUILT_IN_FILTERS = [
    "Windows Bitmap (*.bmp)\t*.bmp",
    "Tagged Image Format (*.tif;*.tiff)\t*.tif;*.tiff",
    "Windows Metafile (*.wmf)\t*.wmf",
    "Portable Network Graphics (*.png)\t*.png",
    "JPEG File Interchange Format (*.jpg;*.jpeg)\t*.jpg;*.jpeg",
    "Graphics Interchange Format (*.gif)\t*.gif",
    "Windows Enhanced Metafile (*.emf)\t*.emf",
    "Scalable Vector Graphics (*.svg)\t*.svg",
]

faults = []


def fault(message):
    faults.append(message)
    print("FAULT: " + message)


def run(command, cwd=None):
    print("$ " + " ".join(str(part) for part in command))
    result = subprocess.run([str(part) for part in command], cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout + result.stderr)
        raise SystemExit(f"FAULT: exit code {result.returncode}")
    return result.stdout


def make_picture(path):
    picture = Image.new("RGB", (WIDTH, HEIGHT))
    for y in range(HEIGHT):
        for x in range(WIDTH):
            picture.putpixel((x, y), QUADRANTS[(x >= WIDTH // 2) + 2 * (y >= HEIGHT // 2)])
    picture.save(path, dpi=(96, 96))


def check_snapshot(path, size, scale):
    """The picture at `scale` times its size in the top-left corner, background elsewhere."""
    snapshot = Image.open(path).convert("RGB")
    print(f"{path.name}: {snapshot.size[0]}x{snapshot.size[1]}")
    if snapshot.size != size:
        fault(f"{path.name} is {snapshot.size}, expected {size}")
        return
    w, h = WIDTH * scale, HEIGHT * scale
    # Away from the seams, enlarging keeps each quadrant's colour exactly.
    margin = scale
    for index, colour in enumerate(QUADRANTS):
        left, top = (index % 2) * w // 2, (index // 2) * h // 2
        for x in range(left + margin, left + w // 2 - margin):
            for y in range(top + margin, top + h // 2 - margin):
                if snapshot.getpixel((x, y)) != colour:
                    fault(f"{path.name}: ({x}, {y}) is {snapshot.getpixel((x, y))}, the picture has {colour} there")
                    return
    if scale == 1:  # at 100 % on a 96-DPI screen a 96-DPI picture is drawn pixel for pixel
        for y in range(h):
            for x in range(w):
                expected = QUADRANTS[(x >= w // 2) + 2 * (y >= h // 2)]
                if snapshot.getpixel((x, y)) != expected:
                    fault(f"{path.name}: ({x}, {y}) is {snapshot.getpixel((x, y))}, expected {expected}")
                    return
    if size != (w, h):
        background = snapshot.getpixel((size[0] - 1, size[1] - 1))
        outside = [(x, y) for x in range(w, size[0], 7) for y in range(0, size[1], 7)]
        outside += [(x, y) for x in range(0, w, 7) for y in range(h, size[1], 7)]
        stray = [p for p in outside if snapshot.getpixel(p) != background]
        if stray:
            fault(f"{path.name}: outside the picture {stray[0]} is {snapshot.getpixel(stray[0])}, not the background {background}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--snapshots", required=True, help="where the snapshots are kept for a look")
    parser.add_argument("--source-root", required=True, help="the source tree, which nothing may refer to")
    parser.add_argument("--emulator", required=True, help="runs a Windows program (wine)")
    parser.add_argument("--msvc-probe", required=True, help="msvc_link_probe.c")
    parser.add_argument("--cmake-probe", required=True, help="the folder cmake_probe")
    parser.add_argument("--kernel32", default="/usr/x86_64-w64-mingw32/lib/libkernel32.a")
    args = parser.parse_args()

    # Outside the source tree (the build folder lies inside it), so that any reference to the
    # tree would show in the generated build files.
    with tempfile.TemporaryDirectory(prefix="qzic-package-") as scratch:
        status = build_and_run(Path(scratch), args)
        kept = Path(args.snapshots)
        kept.mkdir(parents=True, exist_ok=True)
        for snapshot in Path(scratch).glob("*.bmp"):
            shutil.copy(snapshot, kept)
    return status


def build_and_run(work, args):
    with zipfile.ZipFile(args.zip) as archive:
        archive.extractall(work)
    package = work / Path(args.zip).stem
    picture = work / "quadrants.bmp"
    make_picture(picture)

    # The C host, by hand, against each import library.
    c_host = package / "examples/c-host/host.c"
    out = work / "c-host"
    out.mkdir()
    shutil.copy(package / "bin/qz34_ic.dll", out)
    flags = ["-municode", "-std=c11", "-Wall", "-Wextra", "-Werror", "-O2", f"-I{package / 'include'}"]
    system = ["-lcomdlg32", "-lgdi32", "-luser32"]
    run(["x86_64-w64-mingw32-gcc-posix", *flags, c_host, f"-L{package / 'lib'}", "-lqz34_ic", *system,
         "-o", out / "c-host.exe"])
    run(["x86_64-w64-mingw32-gcc-posix", *flags, "-fuse-ld=lld", c_host, package / "lib/qz34_ic.lib", *system,
         "-o", out / "c-host-msvc-lib.exe"])
    # The MSVC import library as MSVC's own linker reads it: an MSVC-ABI object linked by lld-link.
    probe = out / "msvc-link-probe"
    run(["clang", "--target=x86_64-pc-windows-msvc", "-O2", "-c", args.msvc_probe, "-o", f"{probe}.obj"])
    run(["lld-link", "/nologo", "/entry:ProbeStart", "/subsystem:console", "/nodefaultlib", f"{probe}.obj",
         package / "lib/qz34_ic.lib", args.kernel32, f"/out:{probe}.exe"])
    # The header also serves C99 compilers, which have no _Static_assert (MSVC without /std:c11).
    run(["x86_64-w64-mingw32-gcc-posix", *flags, "-std=c99", "-fsyntax-only", c_host])

    # The C++ host, through the CMake package. A cross build names its compilers; a Windows
    # developer gets them from the environment.
    cpp_build = work / "cpp-host"
    run(["cmake", "-S", package / "examples/cpp-host", "-B", cpp_build, "-G", "Ninja",
         "-DCMAKE_SYSTEM_NAME=Windows", "-DCMAKE_SYSTEM_PROCESSOR=x86_64",
         "-DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix", "-DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres",
         f"-DCMAKE_PREFIX_PATH={package}", "-DCMAKE_BUILD_TYPE=Release"])
    run(["cmake", "--build", cpp_build])
    for generated in [cpp_build / "build.ninja", cpp_build / "CMakeCache.txt"]:
        if args.source_root in generated.read_text():
            fault(f"{generated} refers to the source tree {args.source_root}")
    if not (cpp_build / "qz34_ic.dll").is_file():
        fault("the C++ host's build did not put qz34_ic.dll beside the program")

    # The CMake package's promises, for a 64-bit mingw project, a 64-bit MSVC-style one and a 32-bit one.
    for case, extra in [("64-bit", ["-DCMAKE_SIZEOF_VOID_P=8"]),
                        ("MSVC", ["-DCMAKE_SIZEOF_VOID_P=8", "-DCMAKE_C_SIMULATE_ID=MSVC", "-DQZIC_EXPECT_IMPLIB=qz34_ic.lib"]),
                        ("32-bit", ["-DCMAKE_SIZEOF_VOID_P=4", "-DQZIC_EXPECT_FOUND=OFF"])]:
        run(["cmake", "-S", args.cmake_probe, "-B", work / f"cmake-probe-{case}", "-DCMAKE_SYSTEM_NAME=Windows",
             f"-DCMAKE_PREFIX_PATH={package}", *extra])

    # Under Wine: the file-dialog filters, and one snapshot per host.
    filters = run([args.emulator, out / "c-host.exe", "--filters"]).splitlines()
    if filters[:len(BUILT_IN_FILTERS)] != BUILT_IN_FILTERS:
        fault(f"the Open dialog's filters start {filters[:len(BUILT_IN_FILTERS)]}")
    print(f"c-host --filters: {len(filters)} filters, the built-in eight first")

    major = int(re.search(r"qz34_ic-(\d+)\.", Path(args.zip).name).group(1))
    probe_run = subprocess.run([args.emulator, str(out / "msvc-link-probe.exe")], capture_output=True)
    print(f"msvc-link-probe.exe (lld-link, qz34_ic.lib): exit code {probe_run.returncode}, ICGetVersion() / 100")
    if probe_run.returncode != major:
        fault(f"the program linked against qz34_ic.lib exited with {probe_run.returncode}, not the major version {major}")

    snapshots = [
        # The zoom keys go through the host's accelerator table: 100 % + 25 % four times, and
        # once up, once down again.
        (out / "c-host.exe", "c-host-100.bmp", ["--keys", "+-"], (320, 240), 1),
        (out / "c-host-msvc-lib.exe", "c-host-200.bmp", ["--keys", "++++"], (640, 480), 2),
        (cpp_build / "cpp-host.exe", "cpp-host-200.bmp", ["--zoom", "200"], (128, 96), 2),
    ]
    for program, name, zoom, size, scale in snapshots:
        run([args.emulator, program, "--snapshot", work / name, picture, *zoom])
        check_snapshot(work / name, size, scale)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
