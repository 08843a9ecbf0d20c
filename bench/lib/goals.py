"""The end of each benchmark: its goals as a table after what it measured, written to
its results file and shown, and the exit status, 1 when a goal is missed."""
import sys


def finish(results, lines, checks):
    """lines: the table of what was measured; checks: (goal, measured, met) each."""
    lines = list(lines) + ['', '| goal | measured | met |', '|---|---:|---|']
    lines += [f'| {goal} | {measured} | {"yes" if met else "NO"} |' for goal, measured, met in checks]
    text = '\n'.join(lines) + '\n'
    open(results, 'w').write(text)
    print(text, end='')
    sys.exit(0 if all(met for _, _, met in checks) else 1)
