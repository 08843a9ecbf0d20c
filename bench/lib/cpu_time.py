"""CPU time (user and system, from wait4) of whole commands, paired: each round runs A
B B A, each turn the median of some runs, and the round's ratio is A's two medians over
B's, so that both saw the same machine."""
import os
import statistics
import subprocess
import sys


def cpu(argv):
    with open(os.devnull, 'wb') as null:
        p = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f'{argv[0]} failed')
    return usage.ru_utime + usage.ru_stime


def paired(a, b, rounds, runs):
    """A's median, B's median, and the median of the rounds' ratios."""
    batch = lambda argv: statistics.median(cpu(argv) for _ in range(runs))
    ratios, times_a, times_b = [], [], []
    for _ in range(rounds):
        a1, b1, b2, a2 = batch(a), batch(b), batch(b), batch(a)
        ratios.append((a1 + a2) / (b1 + b2))
        times_a += [a1, a2]
        times_b += [b1, b2]
    return statistics.median(times_a), statistics.median(times_b), statistics.median(ratios)
