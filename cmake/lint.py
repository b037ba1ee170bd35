#!/usr/bin/env python3
"""The house rules, checked: formatting, headers that compile on their own, includes that point
down the layers only, and no raw pointers to scene objects held by components.

    cmake/lint.py [--build-dir build/dev] [-j N] [--only format,headers,layers,handles]
    cmake/lint.py --self-test

The layer table is read from docs/DEVELOPING.md (the one place it is written down). The header
check reuses the build's own flags from compile_commands.json and remembers, in the build folder,
which headers passed with which dependencies, so a second run only compiles what changed.
"""
import argparse
import concurrent.futures as futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

CPP_SUFFIXES = (".cpp", ".hpp", ".h", ".inl", ".cc")
HEADER_SUFFIXES = (".hpp", ".h")
SOURCE_ROOTS = ("app", "tools", "src", "engine", "tests", "bench", "fuzz")
# Only the shipped code is layered; tests, benchmarks and fuzz targets may reach any layer.
LAYERED_ROOTS = ("app", "tools", "src", "engine")

# Raw pointers to scene objects that are being turned into eng::Ref. Each entry is
# "file:Class::member"; the list only shrinks. An entry whose member is gone fails the check too,
# so the list never keeps a stale line.
KNOWN_RAW_SCENE_POINTERS = {
    "src/ui/UINotice.hpp:UINotice::mNoticeLabel",
    "src/ui/UINotice.hpp:UINotice::mDragLabelColider",
    "src/ui/UINotice.hpp:UINotice::mLabelPanel",
    "src/ui/UINotice.hpp:UINotice::mCloseBtn",
    "src/ui/UINotice.hpp:UINotice::mGuideBtn",
    "src/ui/UINotice.hpp:UINotice::mNoticeMain",
    "src/ui/StrecthFuntions.hpp:StrecthFuntions::fun_transform",
    "src/ui/StrecthFuntions.hpp:StrecthFuntions::funtions_trans_",
    "src/ui/StrecthFuntions.hpp:StrecthFuntions::btn_object_",
    "src/ui/StrecthFuntions.hpp:StrecthFuntions::in_btn_object_",
    "src/ui/StrecthFuntions.hpp:StrecthFuntions::out_btn_object_",
    "src/ui/UIDragPageScrollView.hpp:UIDragPageScrollView::scroll_view_",
    "src/ui/UIDragPageScrollView.hpp:UIDragPageScrollView::panel_",
    "src/ui/SmoothPage.hpp:SmoothPage::transform_",
    "src/ui/SmoothPage.hpp:SmoothPage::scroll_view_",
    "src/ui/SmoothPage.hpp:SmoothPage::pages_",
    "src/ui/UISpringBack.hpp:UISpringBack::tween_",
    "src/ui/UILabelRich.hpp:UILabelRich::listener_",
    "src/editor/UISelectOnPlace.hpp:UISelectOnPlace::select_sprite_",
    "src/editor/UISelectOnPlace.hpp:UISelectOnPlace::current_sprite_",
    "src/effects/AttachComp.hpp:AttachComp::selfTrans",
}

# The world's own links, which the world keeps in step when it destroys objects: a component's
# object and a transform's parent. Nothing else may hold a raw scene pointer.
ENGINE_OWN_LINKS = {
    "engine/core/Component.hpp:Component::gameObject_",
    "engine/core/Transform.hpp:Transform::parent_",
    "engine/core/Transform.hpp:Transform::children_",
}

COMPONENT_ROOTS = {"Component"}
SCENE_TYPES = {"GameObject", "Transform"}


def log(msg):
    print(msg, flush=True)


def tracked_files(root, suffixes, roots=SOURCE_ROOTS):
    """The project's C++ files under the given folders (git's list when there is one)."""
    try:
        out = subprocess.run(["git", "ls-files", "--", *roots], cwd=root, check=True,
                             capture_output=True, text=True).stdout.split()
        # Files just added but not yet committed count too.
        extra = subprocess.run(["git", "ls-files", "--others", "--exclude-standard", "--", *roots],
                               cwd=root, check=True, capture_output=True, text=True).stdout.split()
        files = [f for f in out + extra if os.path.exists(os.path.join(root, f))]
    except (subprocess.CalledProcessError, FileNotFoundError):
        files = []
        for r in roots:
            for d, _, names in os.walk(os.path.join(root, r)):
                files += [os.path.relpath(os.path.join(d, n), root) for n in names]
    return sorted(f for f in set(files) if f.endswith(suffixes))


def strip_comments(text):
    """Comments and string/char literals removed, line breaks kept (so line numbers hold)."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                         re.S)

    def blank(m):
        s = m.group(0)
        if s.startswith(("//", "/*")):
            return re.sub(r"[^\n]", " ", s)
        return s[0] + re.sub(r"[^\n]", " ", s[1:-1]) + s[-1] if len(s) >= 2 else s

    return pattern.sub(blank, text)


# ---------------------------------------------------------------------------------------------
# Formatting


def find_clang_format():
    for name in ("clang-format-14", "clang-format"):
        path = shutil.which(name)
        if path:
            return path
    return None


def check_format(root, files, jobs):
    tool = find_clang_format()
    if not tool:
        return ["clang-format is not installed (./run setup installs it)"]
    chunks = [files[i:i + 32] for i in range(0, len(files), 32)]

    def run(chunk):
        r = subprocess.run([tool, "--dry-run", "--Werror", "--style=file", *chunk], cwd=root,
                           capture_output=True, text=True)
        if r.returncode == 0:
            return []
        bad = sorted(set(re.findall(r"^(\S+?):\d+:\d+: (?:error|warning)", r.stderr, re.M)))
        return [f"{f}: not formatted (clang-format -i {f})" for f in bad] or [r.stderr.strip()]

    problems = []
    with futures.ThreadPoolExecutor(jobs) as pool:
        for result in pool.map(run, chunks):
            problems += result
    return problems


# ---------------------------------------------------------------------------------------------
# Headers on their own

DROP_FLAGS_WITH_ARG = {"-o", "-MF", "-MT", "-MQ", "-include", "-x"}
DROP_FLAGS = {"-c", "-MD", "-MMD", "-Winvalid-pch", "-fpch-preprocess"}


def unity_sources(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return re.findall(r'#include\s+"([^"]+)"', f.read())
    except OSError:
        return []


def load_commands(root, build_dir):
    """(source folder, compiler arguments) per compile command, the source and output dropped."""
    db_path = os.path.join(build_dir, "compile_commands.json")
    with open(db_path, encoding="utf-8") as f:
        db = json.load(f)
    commands = []
    for entry in db:
        args = entry.get("arguments") or shlex.split(entry["command"])
        src = entry["file"]
        if "/Unity/" in src:
            inner = unity_sources(src)
            if not inner:
                continue
            src = inner[0]
        src = os.path.realpath(src)
        if not src.startswith(root + os.sep) or "CMakeFiles" in src or src.endswith(".pb.cc"):
            continue
        kept = [args[0]]
        skip = False
        for a in args[1:]:
            if skip:
                skip = False
                continue
            if a in DROP_FLAGS_WITH_ARG:
                skip = True
                continue
            if a in DROP_FLAGS or a == entry["file"] or a.startswith(("-o", "-MF")):
                continue
            kept.append(a)
        commands.append((os.path.relpath(os.path.dirname(src), root), kept))
    return commands


def command_for(header, commands):
    """The flags of the target whose sources sit closest to the header."""
    folder = os.path.dirname(header)
    best, best_len = None, -1
    for src_dir, args in commands:
        if folder == src_dir or folder.startswith(src_dir + "/"):
            if len(src_dir) > best_len:
                best, best_len = args, len(src_dir)
    if best is None:
        # A folder of headers only (or one this preset does not build): the widest flags under the
        # same root, else the widest of all.
        top = folder.split("/")[0]
        same = [args for src_dir, args in commands if src_dir.split("/")[0] == top] or [a for _, a in commands]
        return max(same, key=len) if same else None
    return best


def read_deps(dep_file):
    try:
        with open(dep_file, encoding="utf-8") as f:
            text = f.read().replace("\\\n", " ")
    except OSError:
        return []
    _, _, rest = text.partition(":")
    return [p for p in rest.split() if p]


def stamp(paths):
    out = []
    for p in paths:
        try:
            st = os.stat(p)
            out.append([p, st.st_mtime_ns, st.st_size])
        except OSError:
            out.append([p, 0, -1])
    return out


def check_headers(root, build_dir, headers, jobs):
    try:
        commands = load_commands(root, build_dir)
    except OSError as e:
        return [f"no compile_commands.json in {build_dir} ({e}); build first (./run build)"]
    work = os.path.join(build_dir, "lint", "headers")
    os.makedirs(work, exist_ok=True)
    cache_path = os.path.join(build_dir, "lint", "headers-passed.json")
    try:
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        cache = {}

    def run(header):
        args = command_for(header, commands)
        if args is None:
            return header, [f"{header}: no compile command to check it with"], None
        key = hashlib.sha1(json.dumps(args).encode()).hexdigest()
        old = cache.get(header)
        if old and old["key"] == key and stamp([d[0] for d in old["deps"]]) == old["deps"]:
            return header, [], old
        name = header.replace("/", "__")
        tu = os.path.join(work, name + ".cpp")
        dep = os.path.join(work, name + ".d")
        # Twice: the second inclusion shows the include guard holds.
        with open(tu, "w", encoding="utf-8") as f:
            f.write(f'#include "{header}"\n#include "{header}"\n')
        r = subprocess.run([*args, "-fsyntax-only", "-MD", "-MF", dep, tu], cwd=root,
                           capture_output=True, text=True)
        if r.returncode != 0:
            first = [ln for ln in r.stderr.splitlines() if "error" in ln][:3]
            return header, [f"{header}: does not compile on its own:\n    " + "\n    ".join(first)], None
        deps = [os.path.realpath(os.path.join(root, p)) for p in read_deps(dep)]
        deps = [d for d in deps if d != os.path.realpath(tu)]
        return header, [], {"key": key, "deps": stamp(deps)}

    problems, new_cache = [], {}
    with futures.ThreadPoolExecutor(jobs) as pool:
        for header, found, entry in pool.map(run, headers):
            problems += found
            if entry:
                new_cache[header] = entry
    with open(cache_path, "w", encoding="utf-8") as f:
        json.dump(new_cache, f)
    return problems


# ---------------------------------------------------------------------------------------------
# Layers


def read_layer_table(doc_path):
    """{unit: set of units it may include} from the table between the lint markers."""
    with open(doc_path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<!-- lint:layers begin -->(.*?)<!-- lint:layers end -->", text, re.S)
    if not m:
        raise ValueError(f"{doc_path}: no layer table between the lint:layers markers")
    table = {}
    for line in m.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 2 or not cells[0].startswith("`"):
            continue
        unit = cells[0].strip("`")
        allowed = set(re.findall(r"`([^`]+)`", cells[1]))
        table[unit] = allowed
    return table


def unit_of(path):
    """The layer unit a file belongs to: app, tools/<tool>, src/<subsystem>, engine/<facility>."""
    parts = path.split("/")
    if parts[0] in ("src", "engine", "tools") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def included_unit(inc):
    if inc.endswith(".pb.h") and not inc.startswith("src/"):
        inc = "src/" + inc  # generated from the .proto files beside the subsystem
    if inc.split("/")[0] not in LAYERED_ROOTS:
        return None
    return unit_of(inc)


def closure(table):
    """What each unit may include: its row, what those rows build on, and so on down."""
    def expand(pattern):
        if pattern.endswith("/*"):
            return {u for u in table if u.startswith(pattern[:-1])}
        return {pattern}

    reach = {}
    for unit in table:
        seen, todo = set(), [p for p in table[unit]]
        while todo:
            for u in expand(todo.pop()):
                if u not in seen:
                    seen.add(u)
                    todo += table.get(u, ())
        reach[unit] = seen
    return reach


def allows(reach, unit, target):
    return unit == target or target in reach.get(unit, ())


def check_layers(root, files, table):
    reach = closure(table)
    problems = []
    for path in files:
        unit = unit_of(path)
        if unit not in table:
            problems.append(f"{path}: its folder {unit} has no row in the layer table (docs/DEVELOPING.md)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                if not m:
                    continue
                target = included_unit(m.group(1))
                if target and not allows(reach, unit, target):
                    problems.append(f"{path}:{n}: {unit} may not include {m.group(1)} ({target})")
    return problems


# ---------------------------------------------------------------------------------------------
# Raw scene pointers in components

CLASS_RE = re.compile(r"\b(class|struct)\s+(\w+)(?:\s+final)?\s*:\s*([^{;]+)\{")


def class_bodies(text):
    """(name, bases, body) of every class or struct with bases, nested ones included."""
    for m in CLASS_RE.finditer(text):
        bases = [re.sub(r"<.*", "", b.split("::")[-1]).strip()
                 for b in re.sub(r"\b(public|protected|private|virtual)\b", "", m.group(3)).split(",")]
        start = m.end()
        depth, i = 1, start
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        yield m.group(2), bases, text[start:i - 1]


def member_statements(body):
    """The statements of a class body outside function bodies (nested types' members included)."""
    out, i, buf = [], 0, []
    while i < len(body):
        c = body[i]
        if c == "{":
            before = "".join(buf).rstrip()
            is_function = re.search(r"(\)|\bconst|\boverride|\bnoexcept|\bfinal|->\s*[\w:<>]+)$", before)
            depth, j = 1, i + 1
            while j < len(body) and depth:
                depth += {"{": 1, "}": -1}.get(body[j], 0)
                j += 1
            if is_function:
                out.append(before)
                buf = []
            elif re.search(r"\b(struct|class|union)\b[^;=]*$", before):
                out += member_statements(body[i + 1:j - 1])
                buf = []
            else:
                buf.append(body[i:j])  # a brace initialiser
            i = j
            continue
        if c == ";":
            out.append("".join(buf))
            buf = []
        else:
            buf.append(c)
        i += 1
    return out


def component_classes(root, files):
    bases_of, found = {}, {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        for name, bases, body in class_bodies(text):
            bases_of.setdefault(name, set()).update(bases)
            found.setdefault(name, []).append((path, body))
    components = set(COMPONENT_ROOTS)
    changed = True
    while changed:
        changed = False
        for name, bases in bases_of.items():
            if name not in components and bases & components:
                components.add(name)
                changed = True
    return components, found


def check_handles(root, files, known=KNOWN_RAW_SCENE_POINTERS, own=ENGINE_OWN_LINKS):
    components, found = component_classes(root, files)
    scene = SCENE_TYPES | components
    names = "|".join(sorted(scene, key=len, reverse=True))
    pointer = re.compile(rf"(?:^|[\s<,(:])(?:\w+::)*(?:{names})\s*(?:const\s*)?\*")
    problems, seen = [], set()
    for cls in sorted(components):
        for path, body in found.get(cls, []):
            for stmt in member_statements(body):
                stmt = re.sub(r"^\s*((public|private|protected)\s*:\s*)+", "", stmt).strip()
                if not stmt or "(" in stmt.split("=")[0] or stmt.startswith(("using", "friend", "typedef")):
                    continue  # functions, aliases and friends hold nothing
                if re.match(r"(static|constexpr)\b", stmt):
                    continue  # a widget's "current" sender, set only while its own callback runs
                decl = stmt.split("=")[0].split("{")[0]
                if not pointer.search(" " + decl):
                    continue
                member = re.findall(r"(\w+)\s*(?:\[[^\]]*\])?\s*$", decl)
                key = f"{path}:{cls}::{member[0] if member else decl.strip()}"
                seen.add(key)
                if key in known or key in own:
                    continue
                problems.append(f"{key}: a component holds a raw pointer to a scene object "
                                f"({' '.join(decl.split())}); hold an eng::Ref instead")
    for key in sorted((known | own) - seen):
        problems.append(f"{key}: listed as a raw scene pointer but no longer found; remove it from the list")
    return problems


# ---------------------------------------------------------------------------------------------


def run_checks(root, build_dir, only, jobs):
    all_files = tracked_files(root, CPP_SUFFIXES)
    results = {}
    tasks = {}
    with futures.ThreadPoolExecutor(4) as pool:
        if "format" in only:
            tasks["format"] = pool.submit(check_format, root, all_files, jobs)
        if "headers" in only:
            headers = [f for f in all_files if f.endswith(HEADER_SUFFIXES)]
            tasks["headers"] = pool.submit(check_headers, root, build_dir, headers, jobs)
        layered = [f for f in all_files if f.split("/")[0] in LAYERED_ROOTS]
        if "layers" in only:
            table = read_layer_table(os.path.join(root, "docs", "DEVELOPING.md"))
            tasks["layers"] = pool.submit(check_layers, root, layered, table)
        if "handles" in only:
            scene_code = [f for f in layered if f.split("/")[0] in ("src", "engine")]
            tasks["handles"] = pool.submit(check_handles, root, scene_code)
        for name, task in tasks.items():
            results[name] = task.result()
    return results


def self_test():
    """Each check run on a small tree that breaks its rule once: it must fail, and pass once fixed."""
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        def write(rel, text):
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        shutil.copy(os.path.join(ROOT, ".clang-format"), os.path.join(tmp, ".clang-format"))
        # formatting
        write("src/a/Bad.cpp", "int  f( ){return 1;}\n")
        write("src/a/Good.cpp", "int f() {\n    return 1;\n}\n")
        if not check_format(tmp, ["src/a/Bad.cpp"], 1):
            failures.append("format: a badly formatted file passed")
        if check_format(tmp, ["src/a/Good.cpp"], 1):
            failures.append("format: a formatted file failed")
        # headers: one that uses a type it does not include, one that does
        write("engine/x/Bad.hpp", "#pragma once\ninline std::string Name() { return {}; }\n")
        write("engine/x/Good.hpp", "#pragma once\n#include <string>\ninline std::string Name() { return {}; }\n")
        write("engine/x/Unguarded.hpp", "#include <string>\nstruct Twice {};\n")
        write("engine/x/Use.cpp", '#include "engine/x/Good.hpp"\n')
        build = os.path.join(tmp, "build")
        os.makedirs(build)
        cxx = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")
        with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump([{"directory": build, "file": os.path.join(tmp, "engine/x/Use.cpp"),
                        "command": f"{cxx} -std=c++20 -I{tmp} -o x.o -c {tmp}/engine/x/Use.cpp"}], f)
        bad = check_headers(tmp, build, ["engine/x/Bad.hpp", "engine/x/Unguarded.hpp"], 2)
        if len(bad) != 2:
            failures.append(f"headers: a header missing an include or a guard passed ({bad})")
        if check_headers(tmp, build, ["engine/x/Good.hpp"], 1):
            failures.append("headers: a self-contained header failed")
        if check_headers(tmp, build, ["engine/x/Good.hpp"], 1):
            failures.append("headers: a self-contained header failed when remembered")
        # layers: the engine reaching up into the client
        table = {"engine/core": set(), "src/a": {"engine/*"}}
        write("engine/core/Up.cpp", '#include "src/a/Thing.hpp"\n')
        write("src/a/Down.cpp", '#include "engine/core/Thing.hpp"\n')
        if not check_layers(tmp, ["engine/core/Up.cpp"], table):
            failures.append("layers: an upward include passed")
        if check_layers(tmp, ["src/a/Down.cpp"], table):
            failures.append("layers: a downward include failed")
        # handles: a component holding a raw GameObject* and a raw pointer to another component
        write("src/a/Comp.hpp", "class Behaviour : public Component {};\nclass Other : public eng::Behaviour {};\n"
              "class Holder : public Other {\n public:\n  void F() { GameObject* local = nullptr; }\n"
              "  eng::GameObject* target_ = nullptr;\n  std::vector<Other*> others_;\n"
              "  eng::Ref<eng::GameObject> fine_;\n  int count_ = 0;\n};\n")
        write("src/a/Fine.hpp", "class Behaviour : public Component {};\nclass Holder2 : public eng::Behaviour {\n  eng::Ref<eng::Transform> t_;\n"
              "  GameObject* Find(const char* n) const;\n};\n")
        found = check_handles(tmp, ["src/a/Comp.hpp"], set(), set())
        if len(found) != 2 or not all("Holder::" in p for p in found):
            failures.append(f"handles: raw scene pointers in a component not both found ({found})")
        if check_handles(tmp, ["src/a/Fine.hpp"], set(), set()):
            failures.append("handles: a component holding only handles failed")
        if not check_handles(tmp, ["src/a/Fine.hpp"], {"src/a/Fine.hpp:Holder2::gone_"}, set()):
            failures.append("handles: a stale entry in the known list passed")
    for f in failures:
        log("lint self-test: " + f)
    log("lint self-test: " + ("FAILED" if failures else "every check fails on a bad input"))
    return 1 if failures else 0


ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build-dir", default=os.path.join(ROOT, "build", os.environ.get("PRESET", "dev")))
    p.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    p.add_argument("--only", default="format,headers,layers,handles")
    p.add_argument("--self-test", action="store_true")
    a = p.parse_args()
    if a.self_test:
        return self_test()
    only = set(a.only.split(","))
    results = run_checks(ROOT, os.path.realpath(a.build_dir), only, max(1, a.jobs))
    failed = False
    for name in ("format", "headers", "layers", "handles"):
        if name not in results:
            continue
        problems = results[name]
        for line in problems:
            log(line)
        log(f"lint {name}: {'ok' if not problems else f'{len(problems)} problem(s)'}")
        failed |= bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
