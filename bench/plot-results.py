#!/usr/bin/python3
# Plots of the latest benchmark figures, from the programs' own output as
# bench/results.sh keeps it: the fast pass's milliseconds per option set in
# the 64-bit and the 32-bit build (fastpass_times), and the render's
# speed-up on the processors against the machine's ceiling (driver_bench).
# Prints the table of milliseconds per option set that bench/RESULTS.md
# shows. Owns nothing but the PNG files it writes.
#   bench/plot-results.py RESULTS-FOLDER PLOTS-FOLDER
# Needs Debian's python3-matplotlib (a test-only package).
import os
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_fastpass(path):
    """{option set: {path: best ms}} from fastpass_times' lines."""
    line_form = re.compile(r"^(\S+)\s+(\S+)\s+min\s+([\d.]+) ms")
    sets = {}
    with open(path) as lines:
        for line in lines:
            found = line_form.match(line)
            if found and found.group(2) != "-":
                sets.setdefault(found.group(1), {})[found.group(2)] = float(found.group(3))
    return sets


def read_driver(path):
    """The speed-up per processor count, and the ceiling, from driver_bench."""
    counts, speedups, ceiling = [], [], None
    with open(path) as lines:
        for line in lines:
            row = re.match(r"^service 968, (\d+)\s.*\s([\d.]+)\s*$", line)
            if row:
                counts.append(int(row.group(1)))
                speedups.append(float(row.group(2)))
            top = re.match(r"^the machine's ceiling: (\d+) independent.*?: ([\d.]+) ", line)
            if top:
                ceiling = (int(top.group(1)), float(top.group(2)))
    return counts, speedups, ceiling


def plot_option_sets(builds, out):
    names = list(next(iter(builds.values())).keys())
    paths = ["plain", "scalar", "SSE2", "AVX2"]
    figure, axes = plt.subplots(figsize=(10, 5))
    width = 0.8 / (len(builds) * len(paths))
    for b, (label, sets) in enumerate(builds.items()):
        for p, path in enumerate(paths):
            offset = (b * len(paths) + p) * width
            values = [sets.get(name, {}).get(path, 0) for name in names]
            axes.bar([i + offset for i in range(len(names))], values, width,
                     label=f"{label}, {path}", hatch="//" if b else None)
    axes.set_yscale("log")
    axes.set_ylabel("ms a full-HD frame, one thread (best of the rounds)")
    axes.set_xticks([i + 0.4 - width / 2 for i in range(len(names))])
    axes.set_xticklabels(names, rotation=20, ha="right", fontsize=8)
    axes.legend(fontsize=7, ncol=2)
    axes.set_title("The render pass per option set: plain and the fast pass's pixel paths")
    figure.tight_layout()
    figure.savefig(out, dpi=90)


def print_option_set_table(builds):
    """The markdown table of bench/RESULTS.md: plain and AVX2 per build."""
    labels = list(builds)
    head = "| Option set |" + "".join(f" {b} plain | {b} fast | plain ÷ fast |" for b in labels)
    print(head)
    print("|---" * (1 + 3 * len(labels)) + "|")
    for name in builds[labels[0]]:
        if name == "Copy":
            continue
        row = f"| {name} |"
        for b in labels:
            plain = builds[b].get(name, {}).get("plain")
            fast = builds[b].get(name, {}).get("AVX2") or builds[b].get(name, {}).get("SSE2")
            if plain and fast:
                row += f" {plain:.1f} | {fast:.1f} | {plain / fast:.1f} |"
            else:
                row += " – | – | – |"
        print(row)


def plot_scaling(counts, speedups, ceiling, out):
    figure, axes = plt.subplots(figsize=(7, 5))
    axes.plot(counts, speedups, "o-", label="the plug-in through service 968")
    axes.plot(counts, counts, ":", color="grey", label="one processor's frame × processors")
    if ceiling:
        axes.axhline(ceiling[1], color="red", linestyle="--",
                     label=f"the machine's ceiling: {ceiling[0]} independent renders at once")
    axes.set_xlabel("processors")
    axes.set_ylabel("speed-up over the host's thread (best frames)")
    axes.set_title("Scaling of a full-HD frame, all four options and Raytracing")
    axes.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(out, dpi=90)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot-results.py RESULTS-FOLDER PLOTS-FOLDER")
    results, plots = sys.argv[1], sys.argv[2]
    os.makedirs(plots, exist_ok=True)
    builds = {}
    for label, name in (("64-bit", "fastpass-64.txt"), ("32-bit", "fastpass-32.txt")):
        path = os.path.join(results, name)
        if os.path.exists(path):
            builds[label] = read_fastpass(path)
    if builds:
        plot_option_sets(builds, os.path.join(plots, "option-sets.png"))
        print_option_set_table(builds)
    driver = os.path.join(results, "driver.txt")
    if os.path.exists(driver):
        counts, speedups, ceiling = read_driver(driver)
        if counts:
            plot_scaling(counts, speedups, ceiling, os.path.join(plots, "scaling.png"))


if __name__ == "__main__":
    main()
