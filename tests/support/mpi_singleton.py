# Runs a DOLFINx script again when Open MPI fails to start a singleton
# process ("An error occurred in MPI_Init"): on a machine busy with many
# tests starting at once that happens now and then, before the script has
# done anything. Under mpirun (several ranks) nothing is retried.
#
# usage, first thing in a script, before anything imports mpi4py or dolfinx:
#     sys.path.insert(0, ...tests/support); import mpi_singleton; mpi_singleton.retry_failed_start()
import os
import subprocess
import sys

_CHILD = "TELDRA_MPI_SINGLETON_CHILD"


def retry_failed_start(tries=3):
    if os.environ.get(_CHILD) == "1" or "OMPI_COMM_WORLD_SIZE" in os.environ:
        return  # the run itself, or a rank that mpirun started
    env = dict(os.environ, **{_CHILD: "1"})
    for attempt in range(tries):
        run = subprocess.run([sys.executable] + sys.argv, env=env, capture_output=True)
        if run.returncode == 0 or b"An error occurred in MPI_Init" not in run.stdout + run.stderr:
            break
    sys.stdout.buffer.write(run.stdout)
    sys.stderr.buffer.write(run.stderr)
    sys.exit(run.returncode)
