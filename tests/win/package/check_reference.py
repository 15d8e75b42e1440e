"""Checks that the reference in docs/ documents everything the public header and the module-definition
file declare, so that the two cannot drift apart:

- every ICM_* message has a section "## NAME" in messages.md giving its number, wParam, lParam and
  its return value;
- every ICN_* code has a section in notifications.md giving its value;
- every IC_ERROR_* code has a row in error-codes.md with its value;
- every exported function (the .def file and QZ34_IC_API declarations) has a section in
  functions.md giving its return value;
- every record (typedef struct) has a section in structures.md with a row, offset first, for each
  of its fields;
- every other macro of the header is named somewhere in the reference.

Prints each omission and exits 1 when there is one.
"""
import argparse
import re
import sys
from pathlib import Path

# Macros that are the header's own machinery, not part of what a host uses.
MECHANICS = {"QZ34_IC_H", "QZ34_IC_API", "IC_STATIC_ASSERT_JOIN", "IC_STATIC_ASSERT_NAME"}


def sections(text):
    """Heading text -> the body up to the next heading of the same or a higher level."""
    found = {}
    parts = re.split(r"^## +(.+?)\s*$", text, flags=re.MULTILINE)
    for heading, body in zip(parts[1::2], parts[2::2]):
        found[heading.strip()] = body
    return found


def header_macros(header):
    macros = {}
    for match in re.finditer(r"^\s*#\s*define\s+([A-Z_][A-Z0-9_]*)(?:\s+(.*?))?\s*(?:/\*.*)?$", header, re.MULTILINE):
        macros.setdefault(match.group(1), (match.group(2) or "").strip())
    return macros


def message_number(value):
    match = re.fullmatch(r"\(WM_USER \+ (\d+)\)", value)
    return 0x400 + int(match.group(1)) if match else None


def header_records(header):
    records = {}
    for match in re.finditer(r"typedef struct (\w+) \{(.*?)\} \1;", header, re.DOTALL):
        fields = re.findall(r"^\s*[A-Za-z_][\w ]*?\s\**(\w+)(?:\[\w+\])?;", match.group(2), re.MULTILINE)
        records[match.group(1)] = fields
    return records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True)
    parser.add_argument("--def", dest="def_file", required=True)
    parser.add_argument("--docs", required=True)
    args = parser.parse_args()

    header = Path(args.header).read_text()
    docs = Path(args.docs)
    pages = {path.name: path.read_text() for path in docs.glob("*.md")}
    everything = "\n".join(pages.values())
    missing = []

    def page(name):
        if name not in pages:
            missing.append(f"docs/{name} is missing")
            return {}
        return sections(pages[name])

    messages, notifications, functions, records = (page(n) for n in
        ("messages.md", "notifications.md", "functions.md", "structures.md"))
    errors_page = pages.get("error-codes.md", "")
    if not errors_page:
        missing.append("docs/error-codes.md is missing")

    macros = header_macros(header)
    for name, value in sorted(macros.items()):
        if name in MECHANICS:
            continue
        if name.startswith("ICM_"):
            body = messages.get(name)
            number = message_number(value)
            if body is None:
                missing.append(f"messages.md has no section '## {name}'")
            elif number is None or str(number) not in body:
                missing.append(f"messages.md: {name} does not give its number {number}")
            else:
                for word in ("wParam", "lParam", "Return value"):
                    if word not in body:
                        missing.append(f"messages.md: {name} says nothing of its {word}")
        elif name.startswith("ICN_"):
            body = notifications.get(name)
            code = int(value.split()[0], 0)
            if body is None:
                missing.append(f"notifications.md has no section '## {name}'")
            elif f"0x{code:X}" not in body and str(code) not in body:
                missing.append(f"notifications.md: {name} does not give its value 0x{code:X}")
        elif name.startswith("IC_ERROR_"):
            code = int(value.rstrip("uU"), 0)
            if not re.search(rf"^\|.*0x{code:06X}.*`{name}`.*\|$", errors_page, re.MULTILINE):
                missing.append(f"error-codes.md has no row with `{name}` and 0x{code:06X}")
        elif not re.search(rf"\b{name}\b", everything):
            missing.append(f"the reference never names {name}")

    exports = set(re.findall(r"QZ34_IC_API\s+\w+\s+WINAPI\s+(\w+)\s*\(", header))
    inside = False
    for line in Path(args.def_file).read_text().splitlines():
        line = line.split(";")[0].strip()
        if line.upper() == "EXPORTS":
            inside = True
        elif inside and line:
            exports.add(line.split()[0])
    for name in sorted(exports):
        body = functions.get(name)
        if body is None:
            missing.append(f"functions.md has no section '## {name}'")
        elif "Return value" not in body:
            missing.append(f"functions.md: {name} says nothing of its return value")

    for record, fields in sorted(header_records(header).items()):
        body = records.get(record)
        if body is None:
            missing.append(f"structures.md has no section '## {record}'")
            continue
        for field in fields:
            if not re.search(rf"^\| *\d+ *\|.*`{field}`", body, re.MULTILINE):
                missing.append(f"structures.md: {record} has no row with the offset of `{field}`")

    for line in missing:
        print("MISSING: " + line)
    print(f"checked {len(macros) - len(MECHANICS & set(macros))} macros, {len(exports)} functions, "
          f"{len(header_records(header))} records against {len(pages)} pages of docs/")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
