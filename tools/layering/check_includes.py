#!/usr/bin/env python3
"""Checks the project's own #include "..." lines against the layer table.

Usage: check_includes.py [--root DIR] [--rules FILE]

Fails (exit 1, one line per fault) when
  - a file under src/ or a checked tools/ folder includes a header of a layer
    its line in the rules file does not list;
  - a src/ folder holding sources has no line in the table, no CMakeLists.txt,
    or is never added to the build;
  - a src/ folder's volan_library() links other libraries than its line names.
"""
import argparse
import os
import re
import sys

SOURCE_EXTENSIONS = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class RulesError(Exception):
    pass


class Rules:
    """folder -> (allowed include prefixes, allowed single headers)."""

    def __init__(self):
        self.allowed = {}
        self.exceptions = {}

    def folders(self):
        return sorted(self.allowed)

    def layer_of(self, path):
        """The folder with a line whose path holds `path` (deepest wins)."""
        best = None
        for folder in self.allowed:
            if path == folder or path.startswith(folder + '/'):
                if best is None or len(folder) > len(best):
                    best = folder
        return best


def parse_rules(text):
    rules = Rules()
    pending_exceptions = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        if ':' not in line:
            raise RulesError(f'line {number}: expected "<folder>: <prefixes>"')
        folder, rest = (part.strip() for part in line.split(':', 1))
        folder = folder.rstrip('/')
        if not folder or folder.startswith('/') or '..' in folder.split('/'):
            raise RulesError(f'line {number}: bad folder "{folder}"')
        words = rest.split()
        if words and all(w.startswith('+') for w in words):
            pending_exceptions.append((number, folder, [w[1:] for w in words]))
            continue
        if any(w.startswith('+') for w in words):
            raise RulesError(f'line {number}: exceptions go on a line of their own')
        if folder in rules.allowed:
            raise RulesError(f'line {number}: "{folder}" has a line already')
        rules.allowed[folder] = set(w.rstrip('/') for w in words)
        rules.exceptions[folder] = set()
    for number, folder, headers in pending_exceptions:
        if folder not in rules.allowed:
            raise RulesError(f'line {number}: exception for "{folder}", which has no line')
        rules.exceptions[folder].update(headers)
    return rules


def include_fault(rules, from_file, include, target):
    """None when `from_file` (repo path) may include `include`, which names
    the repo path `target` (under src/); else the reason."""
    own = rules.layer_of(os.path.dirname(from_file))
    if own is None:
        return f'{from_file}: its folder has no line in the rules'
    if not target.startswith('src/'):
        return None
    layer = rules.layer_of(os.path.dirname(target))
    if layer is None:
        return f'{from_file}: includes "{include}", whose folder has no line in the rules'
    if layer == own:
        return None
    if layer.startswith('src/') and layer[len('src/'):] in rules.allowed[own]:
        return None
    if target[len('src/'):] in rules.exceptions[own]:
        return None
    return f'{from_file}: includes "{include}" ({layer}), which {own} may not use'


def resolve_include(root, from_file, include):
    """The repo path an include names: beside the including file first, then
    from src/ (the project's include folder). None when neither exists."""
    here = os.path.normpath(os.path.join(os.path.dirname(from_file), include))
    if not here.startswith('..') and os.path.isfile(os.path.join(root, here)):
        return here.replace(os.sep, '/')
    if os.path.isfile(os.path.join(root, 'src', include)):
        return os.path.normpath(os.path.join('src', include)).replace(os.sep, '/')
    return None


def checked_files(root, rules):
    tops = sorted({f.split('/')[0] for f in rules.folders()})
    for top in tops:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXTENSIONS):
                    rel = os.path.relpath(os.path.join(dirpath, name), root)
                    yield rel.replace(os.sep, '/')


def include_faults(root, rules):
    faults = []
    for rel in checked_files(root, rules):
        if rel.startswith('tools/') and rules.layer_of(os.path.dirname(rel)) is None:
            continue  # tools without a line (scripts, generators) are not ours to check
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                include = m.group(1)
                target = resolve_include(root, rel, include)
                if target is None:
                    faults.append(f'{rel}:{number}: "{include}" is not a file of ours')
                    continue
                fault = include_fault(rules, rel, include, target)
                if fault:
                    faults.append(f'{rel}:{number}: ' + fault.split(': ', 1)[1])
    return faults


def library_name(folder):
    return 'volan_' + folder.rstrip('/').split('/')[-1]


def cmake_text(path):
    with open(path, encoding='utf-8') as f:
        return '\n'.join(line.split('#', 1)[0] for line in f)


LIBRARY_RE = re.compile(r'volan_library\s*\(([^)]*)\)', re.S)
SUBDIR_RE = re.compile(r'add_subdirectory\s*\(\s*([^)\s]+)')


def expected_deps(root, rules, folder):
    deps = set()
    for prefix in rules.allowed[folder]:
        if os.path.isdir(os.path.join(root, 'src', prefix)):
            deps.add(library_name(prefix))
    for header in rules.exceptions[folder]:
        layer = rules.layer_of(os.path.dirname('src/' + header))
        if layer:
            deps.add(library_name(layer))
    return deps


def build_faults(root, rules):
    faults = []
    src = os.path.join(root, 'src')
    added = set()
    for dirpath, dirnames, filenames in os.walk(src):
        if 'CMakeLists.txt' in filenames:
            here = os.path.relpath(dirpath, root).replace(os.sep, '/')
            for sub in SUBDIR_RE.findall(cmake_text(os.path.join(dirpath, 'CMakeLists.txt'))):
                added.add(os.path.normpath(os.path.join(here, sub)).replace(os.sep, '/'))
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        rel = os.path.relpath(dirpath, root).replace(os.sep, '/')
        if rel == 'src':
            continue
        has_sources = any(n.endswith(SOURCE_EXTENSIONS) for n in filenames)
        layer = rules.layer_of(rel)
        if has_sources and layer is None:
            faults.append(f'{rel}: holds sources but has no line in the rules')
            continue
        if rel not in rules.allowed:
            continue
        lists = os.path.join(dirpath, 'CMakeLists.txt')
        if not os.path.isfile(lists):
            faults.append(f'{rel}: has no CMakeLists.txt declaring its library')
            continue
        if rel not in added:
            faults.append(f'{rel}: is never added to the build (add_subdirectory)')
        libraries = LIBRARY_RE.findall(cmake_text(lists))
        if len(libraries) != 1:
            faults.append(f'{rel}/CMakeLists.txt: declares {len(libraries)} volan_library(), not one')
            continue
        words = libraries[0].split()
        name = words[0]
        if name != library_name(rel):
            faults.append(f'{rel}/CMakeLists.txt: library "{name}", expected "{library_name(rel)}"')
        deps = set(words[words.index('DEPS') + 1:]) if 'DEPS' in words else set()
        want = expected_deps(root, rules, rel)
        if deps != want:
            extra = ' '.join(sorted(deps - want))
            missing = ' '.join(sorted(want - deps))
            faults.append(f'{rel}/CMakeLists.txt: DEPS differ from the rules'
                          + (f'; not in the rules: {extra}' if extra else '')
                          + (f'; missing: {missing}' if missing else ''))
    return faults


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--root', default=os.path.normpath(os.path.join(here, '..', '..')))
    parser.add_argument('--rules', default=os.path.join(here, 'include_rules.txt'))
    args = parser.parse_args(argv)
    try:
        with open(args.rules, encoding='utf-8') as f:
            rules = parse_rules(f.read())
    except RulesError as e:
        print(f'{args.rules}: {e}')
        return 2
    faults = include_faults(args.root, rules) + build_faults(args.root, rules)
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} layering fault(s); the table is {args.rules}')
        return 1
    print('layering: every include and library follows the rules')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
