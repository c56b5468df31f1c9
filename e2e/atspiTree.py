# Prints, as JSON, the accessible tree a screen reader sees of the program
# whose process id is the first argument: each node's depth, role, name and
# states, in the order a screen reader walks them.
import json
import sys

import pyatspi

WANTED_STATES = {'focusable', 'focused', 'checked', 'selected', 'showing', 'pressed'}


def walk(node, depth, out):
    try:
        states = {pyatspi.stateToString(s) for s in node.getState().getStates()}
        out.append({'depth': depth, 'role': node.getRoleName(), 'name': node.name or '',
                    'states': sorted(states & WANTED_STATES)})
        count = node.childCount
    except Exception:  # a node that went away while it was read
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    out = []
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                walk(app, 0, out)
        except Exception:
            continue
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
