"""What the stand-ins of cmake and ctest share: the presets of the source
tree they run in (CMakePresets.json in the working directory), each binary
directory resolved as CMake resolves it, and what a build leaves there."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "e2e", "macos_stand_ins"))
import stand_in  # noqa: E402

SYSTEM = os.environ.get("TARNWICKET_STAND_IN_SYSTEM", "Darwin")
BUNDLE = "Tarnwicket Preview.app"


def load() -> dict:
    with open("CMakePresets.json") as f:
        return json.load(f)


def find(kind: str, name: str) -> dict:
    """The preset of that kind ('configure', 'build', 'test'), or CMake's error."""
    for preset in load().get(f"{kind}Presets", []):
        if preset["name"] == name:
            return preset
    which = "" if kind == "configure" else f"{kind} "
    stand_in.fail(f'CMake Error: No such {which}preset in {os.getcwd()}: "{name}"\n'
                  f"Available {kind} presets:\n")


def configure_field(preset: dict, field: str):
    """A field of a configure preset, from it or from what it inherits."""
    if field in preset:
        return preset[field]
    for parent in ([preset["inherits"]] if isinstance(preset.get("inherits"), str) else preset.get("inherits", [])):
        found = configure_field(find("configure", parent), field)
        if found is not None:
            return found
    return None


def binary_dir(configure_name: str) -> str:
    preset = find("configure", configure_name)
    condition = configure_field(preset, "condition")
    if condition and condition.get("lhs") == "${hostSystemName}" and condition.get("rhs") != SYSTEM:
        stand_in.fail(f'CMake Error: Could not use disabled preset "{configure_name}"')
    return configure_field(preset, "binaryDir").replace("${sourceDir}", os.getcwd())
