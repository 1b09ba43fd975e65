"""Download and upload from Python beside orvexq7ctl doing the same work, against orvexq7sim.

Each tool run connects, identifies the instrument, checks the PIN and then downloads or makes a
verified upload; the Python lines do the same (connect() included), and once more on a link
that stays open. Target: Python within 1.2x of the tool.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

import orvexq7

SIM = os.environ["ORVEXQ7SIM"]
CTL = os.environ["ORVEXQ7CTL"]
PIN = int(os.environ.get("ORVEXQ7_DEFAULT_PIN", "1234"))
RUNS = int(os.environ.get("ORVEXQ7_BENCH_RUNS", "20"))


def mean_seconds(work):
    work()  # warm-up
    start = time.perf_counter()
    for _ in range(RUNS):
        work()
    return (time.perf_counter() - start) / RUNS


def main():
    sim = subprocess.Popen(
        [SIM, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True
    )
    try:
        port = int(re.match(r"listening on [^:]+:(\d+)", sim.stdout.readline()).group(1))
        folder = tempfile.mkdtemp()
        # The tool's operator log goes there too, not into the user's documents.
        os.environ["ORVEXQ7_DOCUMENTS_DIR"] = folder
        file = os.path.join(folder, "bench.orvexq7")
        base = [CTL, "--port", str(port), "--pin", str(PIN)]
        subprocess.run(base + ["download", file], check=True)

        def ctl(*arguments):
            subprocess.run(base + list(arguments), check=True, stdout=subprocess.DEVNULL)

        def fresh(call):
            with orvexq7.connect("127.0.0.1", port=port, pin=PIN) as inst:
                call(inst)

        settings = orvexq7.load(file)
        results = {
            "ctl download": mean_seconds(lambda: ctl("download", file)),
            "python download": mean_seconds(lambda: fresh(lambda i: i.download())),
            "ctl upload": mean_seconds(lambda: ctl("upload", file)),
            "python upload": mean_seconds(lambda: fresh(lambda i: i.upload(settings))),
        }
        with orvexq7.connect("127.0.0.1", port=port, pin=PIN) as inst:
            results["python download, open link"] = mean_seconds(inst.download)
            results["python upload, open link"] = mean_seconds(lambda: inst.upload(settings))
    finally:
        sim.kill()
        sim.wait()

    for name, seconds in results.items():
        print(f"{name:28s} {1000 * seconds:8.2f} ms")
    ok = True
    for work in ("download", "upload"):
        ratio = results[f"python {work}"] / results[f"ctl {work}"]
        ok = ok and ratio <= 1.2
        print(f"python {work} {ratio:.2f}x the tool's time (target at most 1.2x)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
