#!/usr/bin/env python3
"""Checks our statement of the Apple API (apple_api.h) against tables generated
from Apple's SDK headers (apple-api/*.tsv, see its README).

clang reads the header as it would on a Mac (a darwin target), and every
declaration it finds there must be Apple's as written: classes with their
superclass and protocols, categories, protocols, each method's selector,
class or instance kind, argument and result kinds, each property's getter,
setter and ownership, enum and option values, extern constants, C functions
and typedefs. For WebKit, the TW_MACOS marks must agree with the releases that
WebKit's own headers give (webkit-availability.tsv). The Network framework,
which the generated tables lack, is held against network.tsv, recorded by
hand from the same bindings, C functions with their release marks too.

Prints one line per finding and exits 1 if there is any; 0 and a summary line
otherwise. --fault NAME checks a copy of the header with one fault of
apple_api_faults.json put in, and passes only if the check refuses it with the
refusal written there: that is how the check is shown to fail.
"""
import argparse
import csv
import json
import os
import re
import subprocess
import sys
import tempfile

# What the tables cannot speak for: the bindings write these by hand, so the
# generator never saw them (the tables' README lists them). Each is checked by
# nothing but the Mac's compiler.
ALLOWED = {
    "class NSObject": "the root class is written by hand in the bindings",
    "protocol NSObject": "the NSObject protocol is written by hand in the bindings",
    "protocol NSCopying": "the NSCopying protocol is written by hand in the bindings",
    "protocol OS_dispatch_object": "libdispatch's object types are not generated",
    "protocol OS_dispatch_queue": "libdispatch's object types are not generated",
    "protocol OS_dispatch_source": "libdispatch's object types are not generated",
    "type dispatch_object_t": "libdispatch's object types are not generated",
    "type dispatch_time_t": "an integer that the bindings do not name (dispatch_time is ii>i there)",
    "struct dispatch_source_type_s": "libdispatch's source types are opaque (DispatchSourceType in the tables)",
    "+NSObject alloc": "a root class method, written by hand in the bindings",
    "+NSObject new": "a root class method, written by hand in the bindings",
    "+NSObject class": "a root class method, written by hand in the bindings",
    "+NSObject instancesRespondToSelector:": "a root class method, written by hand in the bindings",
    "-NSObject init": "a root class method, written by hand in the bindings",
    "-NSObject isEqual:": "an NSObject protocol method, written by hand in the bindings",
    "-NSObject isKindOfClass:": "an NSObject protocol method, written by hand in the bindings",
    "-NSObject respondsToSelector:": "an NSObject protocol method, written by hand in the bindings",
    "-NSCopying copyWithZone:": "the NSCopying protocol is written by hand in the bindings",
    "function dispatch_get_main_queue": "inline in libdispatch, not generated",
    "extern NSApp": "the global NSApp is written by hand in the bindings",
}
# Basic types the bindings write by hand (typedefs and structs).
BASIC_TYPES = {"BOOL", "NSInteger", "NSUInteger", "CGFloat", "CGPoint", "CGSize", "CGRect", "NSPoint", "NSSize",
               "NSRect", "NSFastEnumerationState"}

INTEGER_WORDS = {"char", "short", "int", "long", "unsigned", "signed", "enum", "_Bool"}


def read_table(tables, name):
    with open(os.path.join(tables, name), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


class Tables:
    def __init__(self, folder):
        self.classes = {r["class"]: r for r in read_table(folder, "classes.tsv")}
        self.protocols = {r["protocol"]: r for r in read_table(folder, "protocols.tsv")}
        self.categories = {(r["class"], r["category"]) for r in read_table(folder, "categories.tsv")}
        self.methods = {}
        for r in read_table(folder, "methods.tsv"):
            self.methods.setdefault(r["owner"], {})[(r["kind"], r["selector"])] = r
        self.constants = {r["name"]: r for r in read_table(folder, "constants.tsv")}
        self.types = {r["type"]: r for r in read_table(folder, "types.tsv")}
        self.availability = {(r["owner"], r["member"]): r for r in read_table(folder, "webkit-availability.tsv")}
        self.network_releases = {}
        for r in read_table(folder, "network.tsv"):
            self.add_network(r)

    def add_network(self, r):
        """A row of network.tsv, put where the generated tables would have it."""
        name, what, framework = r["name"], r["what"], "Network"
        if name in self.protocols or name in self.types or name in self.constants:
            sys.exit(f"network.tsv: {name} is in the generated tables already")
        if what == "protocol":
            self.protocols[name] = {"protocol": name, "inherits": r["of"], "framework": framework}
        elif what == "type":
            self.types[name] = {"type": name, "kind": r["of"], "underlying": "-", "kindletter": r["kind"],
                                "framework": framework}
        elif what in ("enum", "function"):
            self.constants[name] = {"name": name, "what": what, "type": r["of"], "kind": r["kind"],
                                    "value": r["value"], "framework": framework}
        else:
            sys.exit(f"network.tsv: {name} is a {what}, which the check does not know")
        self.network_releases[name] = r["macos_introduced"]

    def split(self, field):
        return set() if field == "-" else set(field.split(","))

    def class_protocols(self, name):
        """The protocols a class conforms to: its own, its superclasses', and those they inherit."""
        found = set()
        while name in self.classes:
            found |= self.split(self.classes[name]["protocols"])
            name = self.classes[name]["superclass"]
        return self.with_inherited(found)

    def with_inherited(self, protocols):
        found, todo = set(), list(protocols)
        while todo:
            p = todo.pop()
            if p in found:
                continue
            found.add(p)
            if p in self.protocols:
                todo += self.split(self.protocols[p]["inherits"])
        return found

    def owners_of_class(self, name):
        """Where a method that a class answers may be declared: the class, its categories, its protocols."""
        owners = [name] + [f"{c}({cat})" for (c, cat) in self.categories if c == name]
        return owners + sorted(self.class_protocols(name))


def version_key(v):
    return tuple(int(x) for x in v.split("."))


class Header:
    """The header's text and clang's reading of it."""

    def __init__(self, path, clang, flags):
        with open(path, encoding="utf-8") as f:
            self.text = f.read()
        self.path = os.path.realpath(path)
        dump = subprocess.run([clang, *flags, "-Xclang", "-ast-dump=json", path], capture_output=True, text=True)
        if dump.returncode != 0:
            sys.exit(f"clang could not read {path}:\n{dump.stderr}")
        self.ast = json.loads(dump.stdout)
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", self.text)]

    def line(self, offset):
        lo, hi = 0, len(self.line_starts)
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.line_starts[mid] <= offset:
                lo = mid
            else:
                hi = mid
        return lo + 1

    def declarations(self, every_file=False):
        """The top-level declarations written in the header itself (not in what it includes), with their offset.
        clang's JSON names a location's file only where it changes, so the file is followed in print order."""
        current = [None]

        def follow(node):
            if isinstance(node, dict):
                if "file" in node:
                    current[0] = node["file"]
                # includedFrom names the file that includes this one, not where this location is.
                for key, value in node.items():
                    if key != "includedFrom":
                        follow(value)
            elif isinstance(node, list):
                for value in node:
                    follow(value)

        def flatten(nodes):
            for d in nodes:
                if d.get("kind") == "LinkageSpecDecl":
                    follow(d.get("loc", {}))
                    follow(d.get("range", {}))
                    yield from flatten(d.get("inner", []))
                else:
                    yield d

        for d in flatten(self.ast.get("inner", [])):
            follow(d.get("loc", {}))
            here = current[0]
            offset = d.get("loc", {}).get("offset")
            follow({k: v for k, v in d.items() if k != "loc"})
            if offset is not None and (every_file or (here and os.path.realpath(here) == self.path)):
                yield d, offset

    def availability(self, node):
        """The TW_MACOS mark on a declaration, read from the text clang points at: (introduced, deprecated)."""
        for attr in node.get("inner", []):
            if attr.get("kind") != "AvailabilityAttr":
                continue
            loc = attr["range"]["begin"].get("expansionLoc", attr["range"]["begin"])
            m = re.match(r"TW_MACOS(_DEPRECATED)?\(\s*([0-9.]+)\s*(?:,\s*([0-9.]+)\s*)?\)", self.text[loc["offset"]:])
            if m:
                return m.group(2), m.group(3)
        return None, None


class Kinds:
    """The tables' kind letters for clang's types, with the header's own typedefs and enums resolved."""

    def __init__(self, header, tables):
        self.classes, self.enums, self.typedefs = set(), set(), {}
        for d, _ in header.declarations(every_file=True):
            if d.get("kind") == "ObjCInterfaceDecl":
                self.classes.add(d["name"])
            elif d.get("kind") == "EnumDecl" and d.get("name"):
                self.enums.add(d["name"])
            elif d.get("kind") == "TypedefDecl":
                self.typedefs[d["name"]] = d["type"]
        # Types whose kind the tables leave open (libdispatch's objects, say) match any kind.
        self.open = {name for name, row in tables.types.items() if row["kindletter"] == "?"}

    def __call__(self, type_node):
        qual = plain(type_node.get("qualType", ""))
        if qual in self.open:
            return "?"
        if qual in ("BOOL", "bool"):
            return "B"
        if qual in ("SEL", "Class"):
            return "c" if qual == "SEL" else "C"
        if qual in self.enums or qual.startswith("enum "):
            return "i"
        if qual in self.typedefs:
            return self(self.typedefs[qual])
        t = plain(type_node.get("desugaredQualType", qual))
        if t == "void":
            return "v"
        if "(^" in t:
            return "b"
        if t in ("float", "double", "long double"):
            return "f"
        if t in ("id", "instancetype") or t.startswith("id<") or t.startswith("__kindof"):
            return "o"
        if t.endswith("*"):
            return "o" if re.sub(r"<.*>", "", t[:-1]).strip() in self.classes else "p"
        if t.endswith("]") or "(*)" in t:
            return "p"
        words = set(t.split())
        if words and words <= INTEGER_WORDS:
            return "i"
        if t.startswith("struct ") or re.fullmatch(r"[A-Za-z_]\w*", t):
            return "s"
        return "?"


def plain(type_name):
    """A type's name without qualifiers and with single spaces."""
    t = re.sub(r"\b(const|volatile|__strong|__weak|__unsafe_unretained|__autoreleasing|_Nonnull|_Nullable)\b", "",
               type_name)
    return re.sub(r"\s+", " ", t).strip()


def initializer_value(constant):
    """The value clang worked out for an enum constant's initializer, which
    may lie below an implicit conversion (a plain C enum's in C++); None
    where the constant has no initializer."""
    todo = list(constant.get("inner", []))
    while todo:
        node = todo.pop(0)
        if "value" in node:
            return node["value"]
        todo = node.get("inner", []) + todo
    return None


def same_kinds(ours, apples):
    return len(ours) == len(apples) and all("?" in (o, a) or o == a for o, a in zip(ours, apples))


class Check:
    def __init__(self, header, tables):
        self.h = header
        self.t = tables
        self.findings = []
        self.counted = 0
        self.kind = Kinds(header, tables)

    def fail(self, offset, text):
        self.findings.append(f"apple_api.h:{self.h.line(offset)}: {text}")

    def allowed(self, key):
        return key in ALLOWED

    def is_definition(self, node, offset, keyword):
        start = node.get("range", {}).get("begin", {}).get("offset", offset)
        return self.h.text.startswith(keyword, start)

    def run(self):
        for node, offset in self.h.declarations():
            kind = node.get("kind")
            if kind == "ObjCInterfaceDecl" and self.is_definition(node, offset, "@interface"):
                self.check_class(node, offset)
            elif kind == "ObjCCategoryDecl":
                self.check_category(node, offset)
            elif kind == "ObjCProtocolDecl" and self.is_definition(node, offset, "@protocol"):
                self.check_protocol(node, offset)
            elif kind == "EnumDecl":
                self.check_enum(node, offset)
            elif kind == "TypedefDecl":
                self.check_typedef(node, offset)
            elif kind == "VarDecl":
                self.check_extern(node, offset)
            elif kind == "FunctionDecl":
                self.check_function(node, offset)
            elif kind in ("CXXRecordDecl", "RecordDecl") and node.get("name"):
                if node["name"] not in BASIC_TYPES and not self.allowed(f"struct {node['name']}"):
                    self.fail(offset, f"struct {node.get('name')} is not one of the basic types the tables leave out")
        return self.findings

    # -- classes, categories, protocols -------------------------------------------------------------------------

    def check_class(self, node, offset):
        name = node["name"]
        self.counted += 1
        if name not in self.t.classes:
            if not self.allowed(f"class {name}"):
                self.fail(offset, f"class {name} is not in Apple's SDK")
            self.check_members(node, name, [name])
            return
        row = self.t.classes[name]
        ours = node.get("super", {}).get("name", "-")
        if ours != row["superclass"]:
            self.fail(offset, f"{name}'s superclass is {row['superclass']} in Apple's SDK, not {ours}")
        conforms = self.t.class_protocols(name)
        for p in node.get("protocols", []):
            if p["name"] not in conforms and not self.allowed(f"protocol {p['name']}"):
                self.fail(offset, f"{name} does not adopt {p['name']} in Apple's SDK")
        self.check_availability(node, offset, name, "-", None)
        self.check_members(node, name, self.t.owners_of_class(name))

    def check_category(self, node, offset):
        cls = node.get("interface", {}).get("name")
        cat = node["name"]
        self.counted += 1
        if (cls, cat) not in self.t.categories:
            self.fail(offset, f"category {cls} ({cat}) is not in Apple's SDK")
            # Its methods are still put to the class, so that each one Apple lacks is named.
            self.check_members(node, cls, self.t.owners_of_class(cls))
            return
        self.check_members(node, cls, [f"{cls}({cat})"])

    def check_protocol(self, node, offset):
        name = node["name"]
        self.counted += 1
        if name not in self.t.protocols:
            if not self.allowed(f"protocol {name}"):
                self.fail(offset, f"protocol {name} is not in Apple's SDK")
            self.check_members(node, name, [name])
            return
        inherits = self.t.with_inherited(self.t.split(self.t.protocols[name]["inherits"]))
        for p in node.get("protocols", []):
            if p["name"] not in inherits:
                self.fail(offset, f"protocol {name} does not inherit {p['name']} in Apple's SDK")
        self.check_availability(node, offset, name, "-", None)
        self.check_members(node, name, [name] + sorted(inherits))

    # -- methods and properties ---------------------------------------------------------------------------------

    def find_method(self, owners, kind, selector):
        for owner in owners:
            row = self.t.methods.get(owner, {}).get((kind, selector))
            if row:
                return row
        return None

    def check_members(self, node, owner, owners):
        container = self.h.availability(node)[0]
        for member in node.get("inner", []):
            offset = member.get("loc", {}).get("offset", 0)
            if member.get("kind") == "ObjCMethodDecl" and not member.get("isImplicit"):
                self.check_method(member, offset, owner, owners, container)
            elif member.get("kind") == "ObjCPropertyDecl":
                self.check_property(member, offset, owner, owners, container)

    def check_method(self, node, offset, owner, owners, container):
        kind = "-" if node.get("instance") else "+"
        selector = node["name"]
        self.counted += 1
        row = self.find_method(owners, kind, selector)
        if row is None:
            if not self.allowed(f"{kind}{owner} {selector}"):
                other = self.find_method(owners, "+" if kind == "-" else "-", selector)
                where = "a class method" if kind == "-" else "an instance method"
                self.fail(offset, f"{owner} {kind}{selector}: Apple's SDK has it as {where}" if other else
                          f"{owner} has no method {kind}{selector} in Apple's SDK")
            return
        params = [p for p in node.get("inner", []) if p.get("kind") == "ParmVarDecl"]
        args = "".join(self.kind(p["type"]) for p in params) or "-"
        if not same_kinds(args, row["args"]):
            self.fail(offset, f"{owner} {kind}{selector}: arguments {args} where Apple's SDK has {row['args']}")
        result = self.kind(node["returnType"])
        if not same_kinds(result, row["result"]):
            self.fail(offset, f"{owner} {kind}{selector}: result {result} where Apple's SDK has {row['result']}")
        self.check_availability(node, offset, owner, f"{kind}{selector}", container)

    def check_property(self, node, offset, owner, owners, container):
        name = node["name"]
        kind = "+" if node.get("class") else "-"
        getter = node.get("getter", {}).get("name", name)
        self.counted += 1
        letter = self.kind(node["type"])
        row = self.find_method(owners, kind, getter)
        if row is None:
            self.fail(offset, f"{owner} has no property getter {kind}{getter} in Apple's SDK")
            return
        if not same_kinds(letter, row["result"]):
            self.fail(offset, f"{owner} property {name}: type {letter} where Apple's SDK has {row['result']}")
        if not node.get("readonly"):
            setter = node.get("setter", {}).get("name", f"set{name[0].upper()}{name[1:]}:")
            srow = self.find_method(owners, kind, setter)
            if srow is None:
                self.fail(offset, f"{owner} property {name} is read-only in Apple's SDK (no {kind}{setter})")
            else:
                if srow["property"] not in ("-", f"set:{getter}"):
                    self.fail(offset, f"{owner} property {name}: Apple's getter is {srow['property'][4:]}, not {getter}")
                apples = self.t.split(srow["flags"]) & {"weak", "copy", "unretained"}
                ours = {a for a in ("weak", "copy") if node.get(a)}
                if letter == "o" and (node.get("assign") or node.get("unsafe_unretained")) and not node.get("weak"):
                    ours.add("unretained")
                if ours != apples:
                    said = ",".join(sorted(apples)) or "strong"
                    self.fail(offset, f"{owner} property {name}: {','.join(sorted(ours)) or 'strong'} where "
                                      f"Apple's SDK has {said}")
        member = f"+{name}" if kind == "+" else name
        self.check_availability(node, offset, owner, member, container)

    # -- values ----------------------------------------------------------------------------------------------------

    def check_enum(self, node, offset):
        named = node.get("name")
        fixed = node.get("fixedUnderlyingType", {}).get("qualType")
        type_name = named or fixed
        mark = self.h.availability(node)[0]
        if named and node.get("inner"):
            self.counted += 1
            if named not in self.t.types and named not in BASIC_TYPES:
                self.fail(offset, f"enum {named} is not in Apple's SDK")
            self.check_availability(node, offset, named, "-", None)
        elif type_name and type_name in self.t.types and self.t.types[type_name]["framework"] == "WebKit":
            self.check_availability(node, offset, type_name, "-", None)
        value = -1
        for c in node.get("inner", []):
            if c.get("kind") != "EnumConstantDecl":
                continue
            self.counted += 1
            coffset = c.get("loc", {}).get("offset", offset)
            written = initializer_value(c)
            value = int(written) if written is not None else value + 1
            row = self.t.constants.get(c["name"])
            if row is None or row["what"] not in ("enum", "options", "const"):
                self.fail(coffset, f"{c['name']} is not an enum or option value in Apple's SDK")
                continue
            if row["value"] != "?" and int(row["value"]) != value:
                self.fail(coffset, f"{c['name']} is {row['value']} in Apple's SDK, not {value}")
            if type_name and row["type"] != "-" and row["type"] != type_name:
                self.fail(coffset, f"{c['name']} is of type {row['type']} in Apple's SDK, not {type_name}")
            if type_name:
                self.check_availability(c, coffset, type_name, c["name"], mark, own=mark)

    def check_typedef(self, node, offset):
        name = node["name"]
        if name in BASIC_TYPES:
            return
        self.counted += 1
        row = self.t.types.get(name)
        if row is None:
            if not self.allowed(f"type {name}"):
                self.fail(offset, f"type {name} is not in Apple's SDK")
            return
        ours = self.kind(node["type"])
        if row["kindletter"] not in ("?", ours):
            self.fail(offset, f"type {name} is of kind {ours} where Apple's SDK has {row['kindletter']}")

    def constant(self, what, name, offset):
        """The constants table's row for an extern or a function, or None (and a finding unless allowed)."""
        self.counted += 1
        row = self.t.constants.get(name)
        if row is None or row["what"] != what:
            if not self.allowed(f"{what} {name}"):
                self.fail(offset, f"{what} {name} is not in Apple's SDK")
            return None
        return row

    def check_extern(self, node, offset):
        name = node["name"]
        row = self.constant("extern", name, offset)
        if row is None:
            return
        ours = plain(node["type"].get("qualType", "")).rstrip(" *")
        # The bindings name opaque types their own way: only the kind can be compared.
        if self.t.types.get(row["type"], {}).get("kind") == "opaque":
            if self.kind(node["type"]) != row["kind"]:
                self.fail(offset, f"extern {name} is of kind {row['kind']} in Apple's SDK, not {self.kind(node['type'])}")
        elif row["type"] != "-" and ours != row["type"]:
            self.fail(offset, f"extern {name} is of type {row['type']} in Apple's SDK, not {ours}")

    def check_function(self, node, offset):
        name = node["name"]
        row = self.constant("function", name, offset)
        if row is None:
            return
        params = [p for p in node.get("inner", []) if p.get("kind") == "ParmVarDecl"]
        if len(params) != int(row["value"]):
            self.fail(offset, f"function {name} takes {row['value']} arguments in Apple's SDK, not {len(params)}")
            return
        # clang prints a function type's attributes (a returned-retained mark) before its result.
        qual = re.sub(r"^(?:(?:TW_MACOS\w*|__attribute__)\s*\((?:[^()]|\([^()]*\))*\)\s*)+", "",
                      node["type"]["qualType"])
        result = re.match(r"(.*?)\s*\(", qual).group(1)
        ours = ("".join(self.kind(p["type"]) for p in params) or "-") + ">" + \
            self.kind({"qualType": result})
        want_args, want_result = row["kind"].rstrip("+").split(">") if ">" in row["kind"] else (row["kind"], "?")
        got_args, got_result = ours.split(">")
        if not same_kinds(got_args, want_args) or not same_kinds(got_result, want_result):
            self.fail(offset, f"function {name} is {row['kind']} in Apple's SDK, not {ours}")
        # A call newer than the deployment target must fail the syntax check as on a Mac.
        want = self.t.network_releases.get(name) if row["framework"] == "Network" else None
        if want:
            introduced = self.h.availability(node)[0]
            if introduced is None:
                self.fail(offset, f"function {name} is unmarked, but Apple gives it macOS {want}: "
                                  f"mark it TW_MACOS({want})")
            elif introduced != want:
                self.fail(offset, f"function {name} is marked macOS {introduced}, but Apple gives it macOS {want}")

    # -- WebKit availability ----------------------------------------------------------------------------------------

    def check_availability(self, node, offset, owner, member, container, own=None):
        """WebKit's own marks, stated alike: a declaration that WebKit marks carries the same TW_MACOS; one that
        takes its container's mark carries none or the same; one that WebKit leaves unmarked carries none."""
        framework = (self.t.classes.get(owner) or self.t.protocols.get(owner) or self.t.types.get(owner) or {}) \
            .get("framework")
        if framework != "WebKit":
            return
        row = self.t.availability.get((owner, member))
        where = owner if member == "-" else f"{owner} {member}"
        if row is None:
            self.fail(offset, f"no availability is known for WebKit's {where}: add it to webkit-availability.tsv "
                              f"from WebKit's headers")
            return
        introduced, deprecated = (own, None) if own is not None else self.h.availability(node)
        want = row["macos_introduced"]
        if row["mark"] in ("own", "docs"):
            if introduced is None:
                around = container or self.t.availability.get((owner, "-"), {}).get("macos_introduced", "-")
                later = f", later than {owner}" if member != "-" and around != "-" and version_key(
                    want) > version_key(around) else ""
                self.fail(offset, f"{where} is unmarked, but WebKit marks it macOS {want}{later}: "
                                  f"mark it TW_MACOS({want})")
            elif introduced != want:
                self.fail(offset, f"{where} is marked macOS {introduced}, but WebKit marks it macOS {want}")
        elif row["mark"] == "none":
            if introduced is not None:
                self.fail(offset, f"{where} is marked macOS {introduced}, but WebKit leaves it unmarked")
        elif introduced is not None and introduced != want:
            self.fail(offset, f"{where} is marked macOS {introduced}, but WebKit gives it {owner}'s macOS {want}")
        if row["macos_deprecated"] != "-" and deprecated != row["macos_deprecated"]:
            self.fail(offset, f"{where} is deprecated in macOS {row['macos_deprecated']} by WebKit: mark it so")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clang", required=True)
    parser.add_argument("--header", required=True)
    parser.add_argument("--tables", required=True)
    parser.add_argument("--fault", help="put in the fault of this name from --faults, and expect its refusal")
    parser.add_argument("--faults", help="the faults' table (JSON)")
    parser.add_argument("flags", nargs="*", help="clang's flags for reading the header as on a Mac")
    args = parser.parse_args()

    header = args.header
    fault = None
    if args.fault:
        with open(args.faults, encoding="utf-8") as f:
            fault = next((entry for entry in json.load(f) if entry["name"] == args.fault), None)
        if fault is None:
            sys.exit(f"no fault named {args.fault} in {args.faults}")
    with tempfile.TemporaryDirectory() as scratch:
        if fault:
            with open(header, encoding="utf-8") as f:
                text = f.read()
            old, new = fault["replace"]
            if text.count(old) != 1:
                sys.exit(f"the fault cannot be put in: {old!r} is found {text.count(old)} times, not once")
            text = text.replace(old, new)
            header = os.path.join(scratch, "apple_api.h")
            with open(header, "w", encoding="utf-8") as f:
                f.write(text)
        check = Check(Header(header, args.clang, args.flags), Tables(args.tables))
        findings = check.run()
    for line in findings:
        print(line)
    if fault:
        if any(fault["refusal"] in line for line in findings):
            print(f"refused as expected: {fault['name']}")
            return 0
        print(f"the fault {fault['name']} was not refused; expected a finding with: {fault['refusal']}")
        return 1
    if findings:
        print(f"{len(findings)} finding(s): apple_api.h states what Apple's SDK does not")
        return 1
    print(f"apple_api.h: {check.counted} declarations, all as Apple's SDK has them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
