"""The tools as their users run them, against orvexq7sim: process beside process, call beside call.

At latencies of 0, 0.2, 1 and 5 ms, interleaved round by round (at least five rounds; each line
prints the median, minimum and maximum):
- orvexq7ctl download FILE and upload FILE beside a raw client process that sends the very
  same lines (recorded from the tool's own run) on a non-blocking socket;
- Python as a process doing the same work beside the tool;
- Python's download() on an open link beside a raw Python client sending the same reads.
Then the cost of `import orvexq7` alone, beside an interpreter that imports nothing.

Goals: the tool within 2x the raw process at 0 ms and within 1.05x from 1 ms on; Python as a
process within 1.2x the tool; the import within 50 ms. Exits 1 when a goal is missed.
"""

import os
import re
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import time

import orvexq7

SIM = os.environ["ORVEXQ7SIM"]
CTL = os.environ["ORVEXQ7CTL"]
RAW = os.environ["ORVEXQ7_RAW_CLIENT"]
PIN = int(os.environ.get("ORVEXQ7_DEFAULT_PIN", "1234"))
ROUNDS = max(5, int(os.environ.get("ORVEXQ7_BENCH_ROUNDS", "7")))
LATENCIES = ["0", "0.2", "1", "5"]

DOWNLOAD = """
import orvexq7, sys
with orvexq7.connect("127.0.0.1", port=int(sys.argv[1]), pin=int(sys.argv[2])) as inst:
    inst.download().save(sys.argv[3])
"""
UPLOAD = """
import orvexq7, sys
settings = orvexq7.load(sys.argv[3])
with orvexq7.connect("127.0.0.1", port=int(sys.argv[1]), pin=int(sys.argv[2])) as inst:
    inst.upload(settings, full=True)
"""


class Simulator:
    def __init__(self, latency, record=False):
        environment = dict(os.environ)
        environment["QT_LOGGING_RULES"] = "orvex.sim.debug=true" if record else "orvex.sim.info=false"
        self.process = subprocess.Popen(
            [SIM, "--port", "0", "--latency-ms", latency],
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE if record else None,
            text=True,
            env=environment,
        )
        self.port = int(re.match(r"listening on [^:]+:(\d+)", self.process.stdout.readline())[1])
        self.log = b""

    def received(self, timeout=10):
        """The lines of the next connection to end, as the simulator received them."""
        deadline = time.monotonic() + timeout
        while b"client disconnected" not in self.log:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stderr], [], [], left)[0]:
                raise RuntimeError("the simulator did not report the connection's end")
            self.log += os.read(self.process.stderr.fileno(), 65536)
        connection, _, self.log = self.log.partition(b"client disconnected")
        self.log = self.log.partition(b"\n")[2]
        return [bytes(m).decode() for m in re.findall(rb'received "(.*)"\n', connection)]

    def stop(self):
        self.process.kill()
        self.process.wait()


def process_seconds(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def interleaved(contestants):
    """Each contestant's times over the rounds, run in turn within each round."""
    times = {name: [] for name in contestants}
    for run in contestants.values():
        run()  # warm-up
    for _ in range(ROUNDS):
        for name, run in contestants.items():
            times[name].append(run())
    return times


def spread(values):
    return statistics.median(values), min(values), max(values)


def print_times(heading, times):
    print(heading)
    for name, values in times.items():
        middle, low, high = spread([1000 * v for v in values])
        print(f"  {name:34s} median {middle:9.2f} ms  min {low:9.2f}  max {high:9.2f}")


def print_ratio(times, name, base, goal=None):
    middle, low, high = spread([a / b for a, b in zip(times[name], times[base])])
    met = goal is None or middle <= goal
    target = f"goal {goal:.2f}x" if goal else "no goal"
    verdict = "" if goal is None else ("ok" if met else "MISSED")
    print(f"  {name:34s} {middle:5.2f}x {base:26s} (min {low:.2f}, max {high:.2f}; {target}) "
          f"{verdict}")
    return met


def record_lines(folder, file):
    """The lines orvexq7ctl sends for a download and an upload, beyond nothing else."""
    sim = Simulator("0", record=True)
    try:
        base = [CTL, "--port", str(sim.port), "--pin", str(PIN), "--no-log"]
        subprocess.run(base + ["download", file], check=True, stdout=subprocess.DEVNULL)
        download = sim.received()
        subprocess.run(base + ["upload", file], check=True, stdout=subprocess.DEVNULL)
        upload = sim.received()
    finally:
        sim.stop()
    paths = {}
    for name, lines in (("download", download), ("upload", upload)):
        paths[name] = os.path.join(folder, f"{name}.lines")
        with open(paths[name], "w", encoding="ascii") as out:
            out.write("\n".join(lines) + "\n")
    return paths, download


class RawPythonClient:
    """Python's own floor: the same reads on a non-blocking socket, without the module."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock.setblocking(False)
        self.pending = b""

    def exchange(self, lines):
        for line in lines:
            self.sock.sendall(line.encode() + b"\r\n")
            while (end := self.pending.find(b"\n*\r\n")) < 0:
                try:
                    chunk = self.sock.recv(65536)
                except BlockingIOError:
                    continue
                if not chunk:
                    raise RuntimeError("the simulator closed the link")
                self.pending += chunk
            self.pending = self.pending[end + 4:]

    def close(self):
        self.sock.close()


def compare_at(latency, lines, reads, file):
    sim, raw_sim = Simulator(latency), Simulator(latency)
    met = True
    try:
        ctl = [CTL, "--port", str(sim.port), "--pin", str(PIN)]
        python = [sys.executable, "-c"]
        args = [str(sim.port), str(PIN), file]
        times = interleaved({
            "raw process download": lambda: process_seconds(
                [RAW, str(raw_sim.port), lines["download"]]),
            "orvexq7ctl download": lambda: process_seconds(ctl + ["download", file]),
            "python process download": lambda: process_seconds(python + [DOWNLOAD, *args]),
            "raw process upload": lambda: process_seconds([RAW, str(raw_sim.port), lines["upload"]]),
            "orvexq7ctl upload": lambda: process_seconds(ctl + ["upload", file]),
            "python process upload": lambda: process_seconds(python + [UPLOAD, *args]),
        })
        print_times(f"at {latency} ms latency, as processes", times)
        tool_goal = 2.0 if float(latency) < 1 else 1.05
        for work in ("download", "upload"):
            met &= print_ratio(times, f"orvexq7ctl {work}", f"raw process {work}", tool_goal)
            met &= print_ratio(times, f"python process {work}", f"orvexq7ctl {work}", 1.2)

        # Call beside call, each on a link that stays open.
        only_reads = [line for line in reads if " g m " in f" {line}"]
        raw = RawPythonClient(raw_sim.port)
        with orvexq7.connect("127.0.0.1", port=sim.port, pin=PIN) as inst:
            calls = interleaved({
                "python download(), open link": lambda: timed(inst.download),
                "raw python reads, open link": lambda: timed(lambda: raw.exchange(only_reads)),
            })
        raw.close()
        print_times(f"at {latency} ms latency, calls on an open link", calls)
        print_ratio(calls, "python download(), open link", "raw python reads, open link")
    finally:
        sim.stop()
        raw_sim.stop()
    return met


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def import_cost():
    times = interleaved({
        "python -c 'import orvexq7'": lambda: process_seconds(
            [sys.executable, "-c", "import orvexq7"]),
        "python -c 'pass'": lambda: process_seconds([sys.executable, "-c", "pass"]),
    })
    print_times("the import alone", times)
    cost = statistics.median(
        a - b for a, b in zip(times["python -c 'import orvexq7'"], times["python -c 'pass'"]))
    met = cost <= 0.050
    print(f"  import orvexq7 costs {1000 * cost:.1f} ms (goal at most 50 ms) "
          f"{'ok' if met else 'MISSED'}")
    return met


def main():
    folder = tempfile.mkdtemp()
    # The tools' operator log goes there too, not into the user's documents.
    os.environ["ORVEXQ7_DOCUMENTS_DIR"] = folder
    file = os.path.join(folder, "bench.orvexq7")
    lines, reads = record_lines(folder, file)
    met = import_cost()
    for latency in LATENCIES:
        met &= compare_at(latency, lines, reads, file)
    print("every goal met" if met else "a goal was missed")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
