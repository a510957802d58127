"""Runs end-to-end test modules or classes against one build of the program.

Usage: run_suite.py PROGRAM OUTPUT_DIR TEST_NAME...
(ctest passes the program's path; OUTPUT_DIR receives screenshots and diff images.)
"""

import sys
import unittest

import e2e_support

if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    e2e_support.configure(sys.argv[1], sys.argv[2])
    suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[3:])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
