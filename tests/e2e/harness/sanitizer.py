"""What the sanitizer runtimes print when they find a fault in the program,
so that every run of a sanitized build fails on a report, whatever it tested."""

import os
import re

# Every kind of report the address and undefined-behaviour runtimes print has one of these.
REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior)Sanitizer")


def active():
    """Whether the program runs under the sanitizers: their options come from
    the test's environment, which the program inherits."""
    return bool(os.environ.get("ASAN_OPTIONS") or os.environ.get("UBSAN_OPTIONS"))


def report_in(log):
    """The report in a program's output, from a little before it, or None."""
    found = REPORT.search(log)
    if found is None:
        return None
    return log[max(0, found.start() - 500):][:8000]
