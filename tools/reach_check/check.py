#!/usr/bin/env python3
"""Reads the facts reach_facts wrote and lists (1) the program's functions
that nothing reached from main calls or refers to, and (2) the fields of the
game's state objects that the reached code reads and never writes. Each must
be wired, removed, or kept in kept.txt beside this file with a reason; an
entry in neither, or a kept line that no longer holds, fails the check.

An entry is `function <file> <qualified name>`, `class <file> <name>` (a
class the program never makes, with all its functions) or `field <record>::<name>`;
a kept line's entry may use * and ? as in file names, and {a,b,...} for
one of several names (each must still match something).

usage: check.py KEPT FACTS...
"""
import collections
import fnmatch
import sys

# The game's state objects: these classes, their bases and kinds, the records
# nested in them and the records they hold by value (from the game's folders).
STATE_ROOTS = ("GameMain", "CGame", "CCharMgr", "CKrQuiWindowBase")
# Records held by value from these folders are engine types (vectors,
# matrices, locks), not game state.
ENGINE_FOLDERS = ("core/", "platform/", "graphics/", "model/")


def read_facts(paths):
    f = collections.defaultdict(set)
    names = {}
    where = {}
    kinds = {}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as stream:
            for line in stream:
                parts = line.rstrip("\n").split("\t")
                tag = parts[0]
                if tag == "D":
                    usr, kind, loc, name = parts[1:5]
                    kinds[usr] = kind
                    where[usr] = loc
                    names[usr] = name
                elif tag in ("C", "F"):
                    if tag == "C":
                        usr, loc, name = parts[1:4]
                    else:
                        usr, cls, loc, name = parts[1:5]
                        f["field_class"].add((usr, cls))
                    where[usr] = loc
                    names[usr] = name
                    f[tag].add(usr)
                elif tag == "R":
                    f["R"].add(parts[1])
                else:
                    f[tag].add(tuple(parts[1:]))
    return f, names, where, kinds


def reach(f):
    edges = collections.defaultdict(set)
    for a, b in f["E"]:
        edges[a].add(b)
    ctor_class = {ctor: cls for ctor, cls in f["K"]}
    class_dtors = collections.defaultdict(set)
    for dtor, cls in f["X"]:
        class_dtors[cls].add(dtor)
    virtual_class = {m: cls for m, cls in f["V"]}
    overriders = collections.defaultdict(set)
    for m, base in f["O"]:
        overriders[base].add(m)

    reached, live = set(), set()
    waiting = collections.defaultdict(set)  # class -> its virtual methods called
    work = []

    def visit(node):
        if node in reached:
            return
        reached.add(node)
        work.append(node)
        cls = ctor_class.get(node)
        if cls:
            make_live(cls)

    def make_live(cls):
        if cls in live:
            return
        live.add(cls)
        visit(cls)  # its default member initializers
        for dtor in class_dtors[cls]:
            visit(dtor)
        for m in waiting.pop(cls, ()):
            visit(m)

    def refer(target):
        if target.startswith("class:"):
            make_live(target)
            return
        if target not in virtual_class:
            visit(target)
            return
        # A virtual call reaches every override in a class that is made.
        todo, seen = [target], set()
        while todo:
            m = todo.pop()
            if m in seen:
                continue
            seen.add(m)
            todo.extend(overriders[m])
            cls = virtual_class.get(m)
            if cls is None or cls in live:
                visit(m)
            else:
                waiting[cls].add(m)

    # What declarations outside any function name (a static_assert, an
    # array bound) is used by the compiler: a use all the same.
    visit("<top>")
    for root in f["R"]:
        visit(root)
    while work:
        node = work.pop()
        for target in edges.get(node, ()):
            refer(target)
    return reached, live


def state_classes(f, names, where):
    by_name = collections.defaultdict(set)
    for cls in f["C"]:
        by_name[names[cls]].add(cls)
    bases = collections.defaultdict(set)
    derived = collections.defaultdict(set)
    for cls, base in f["B"]:
        bases[cls].add(base)
        derived[base].add(cls)
    nested = collections.defaultdict(set)
    for cls, parent in f["P"]:
        nested[parent].add(cls)
    held = collections.defaultdict(set)
    for holder, cls in f["H"]:
        held[holder].add(cls)

    state = set()
    for root in STATE_ROOTS:
        todo = list(by_name.get(root, ()))
        # the bases of a root are part of every such object
        up = list(todo)
        while up:
            cls = up.pop()
            for base in bases[cls]:
                if base in f["C"] and base not in todo:
                    todo.append(base)
                    up.append(base)
        # and its kinds
        down = list(todo)
        while down:
            cls = down.pop()
            for sub in derived[cls]:
                if sub not in todo:
                    todo.append(sub)
                    down.append(sub)
        state.update(todo)
    todo = list(state)
    while todo:
        cls = todo.pop()
        for part in nested[cls] | held[cls]:
            if part in state or part not in f["C"]:
                continue
            if where.get(part, "").startswith(ENGINE_FOLDERS):
                continue
            state.add(part)
            todo.append(part)
    return state


def read_list(path, with_reason):
    lines = {}
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            entry, sep, reason = text.partition(" -- ")
            if with_reason and (not sep or not reason.strip()):
                sys.exit(f"{path}:{number}: each line is '<entry> -- <reason>'")
            lines[" ".join(entry.split())] = number
    return lines


def alternatives(pattern):
    """The patterns a kept entry stands for: each {a,b,...} is one of its
    names (not nested)."""
    head, brace, rest = pattern.partition("{")
    if not brace:
        return [pattern]
    names, close, tail = rest.partition("}")
    if not close:
        return [pattern]
    return [head + name + more for name in names.split(",") for more in alternatives(tail)]


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    kept_path, fact_paths = argv[1], argv[2:]
    f, names, where, kinds = read_facts(fact_paths)
    if not kinds:
        sys.exit("reach check: no facts read")
    reached, live = reach(f)

    # (1) functions nothing reaches; a class never made is one entry.
    class_of = {}
    for ctor, cls in f["K"]:
        class_of[ctor] = cls
    for dtor, cls in f["X"]:
        class_of[dtor] = cls
    for m, cls in f["V"]:
        class_of[m] = cls
    dead_classes = {}
    entries = {}
    for usr, kind in kinds.items():
        if usr in reached:
            continue
        cls = class_of.get(usr)
        if cls and cls not in live and cls in f["C"]:
            key = f"class {where[cls].split(':')[0]} {names[cls]}"
            dead_classes.setdefault(key, where[cls])
            continue
        if kind == "dtor":
            continue  # runs wherever its class is made and dropped
        key = f"function {where[usr].split(':')[0]} {names[usr]}"
        entries.setdefault(key, where[usr])
    entries.update(dead_classes)

    # (2) state fields the reached code reads and never writes.
    state = state_classes(f, names, where)
    uses = collections.defaultdict(set)
    for source, field, use in f["A"]:
        if source in reached and source != "<top>":
            uses[field].update(use)
    for field, cls in f["field_class"]:
        if cls not in state:
            continue
        if "r" in uses[field] and "w" not in uses[field]:
            entries.setdefault(f"field {names[field]}", where[field])

    kept = read_list(kept_path, True)
    patterns = [(line, alt) for line in kept for alt in alternatives(line)]
    used = set()

    def kept_by(key):
        for line, pattern in patterns:
            if fnmatch.fnmatchcase(key, pattern):
                used.add((line, pattern))
                return True
        return False

    unexplained = []
    for key, loc in sorted(entries.items(), key=lambda e: e[1]):
        if not kept_by(key):
            unexplained.append((loc, key))
    stale = [(kept[line], kept_path, pattern) for line, pattern in patterns if (line, pattern) not in used]
    print(f"reach check: {len(kinds)} functions, {len(f['F'])} fields ({len(state)} state records) read; "
          f"{len(entries)} entries, {len(entries) - len(unexplained)} kept with a reason")
    for loc, key in unexplained:
        what = "read, never written" if key.startswith("field ") else "nothing reached from main refers to it"
        print(f"  {key}  ({loc}): {what}")
    for number, path, key in sorted(stale):
        print(f"  {path}:{number}: '{key}' no longer holds: remove the line")
    if unexplained or stale:
        print(f"reach check: failed: wire or remove each entry, or keep it with a one-line reason in {kept_path}")
        return 1
    print("reach check: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
