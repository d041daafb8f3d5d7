#!/usr/bin/env python3
"""How many compilers a build runs at once (scripts/jobs.sh's build_jobs):
a core each, no more than the memory holds, the memory shared out among the
lanes that build side by side."""

import os
import subprocess
import unittest

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class BuildJobs(unittest.TestCase):
    """scripts/jobs.sh's build_jobs: a compiler a core, no more than the
    memory holds (1.7 GB each), shared out among the lanes that build at
    once; at least one, and a core each where the memory is not known."""

    def jobs(self, cores, kb, lanes=None):
        script = '. "%s/jobs.sh"; nproc() { echo %d; }; mem_available_kb() { echo "%s"; }; build_jobs' % (
            SCRIPTS, cores, kb)
        env = dict(os.environ)
        env.pop("JABWELL_BUILD_LANES", None)
        if lanes is not None:
            env["JABWELL_BUILD_LANES"] = lanes
        r = subprocess.run(["bash", "-c", script], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        return int(r.stdout)

    def test_the_cores_or_what_memory_holds(self):
        # cores, MemAvailable (KiB), JABWELL_BUILD_LANES, compilers
        cases = [
            (15, 23000000, None, 13),  # one build on a many-core machine: memory holds 13
            (15, 23000000, "2", 6),  # CI's two lanes on it: 6 each, 12 at once
            (2, 23000000, "2", 2),  # two cores: the cores
            (15, 1000000, "2", 1),  # almost no memory: still one
            (8, "", "2", 8),  # memory not known: the cores
            (15, 23000000, "none", 13),  # a lane count that is no number: one lane
        ]
        for cores, kb, lanes, want in cases:
            with self.subTest(cores=cores, kb=kb, lanes=lanes):
                self.assertEqual(self.jobs(cores, kb, lanes), want)


if __name__ == "__main__":
    unittest.main(verbosity=2)
