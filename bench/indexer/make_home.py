#!/usr/bin/env python3
"""Writes a generated home folder of small files for the indexer benchmark.

    make_home.py FOLDER FILES [SEED]

The same FILES and SEED give the same tree, names, contents and dates on
every run. Forty files to a folder, folders nested three and four deep under
eight top folders; notes, markdown, CSV and HTML of 20 to 300 words drawn
from a vocabulary of 20 000 made-up words with a long tail, as text written
by people is. The query words of the benchmark:
  "lantern"              in every file but each 50th (nearly every file)
  "zanzibar lighthouse"  in one file in a thousand
  "quasar marmalade"     in a single file
"""
import itertools
import os
import random
import sys

TOPS = ["Documents", "Projects", "Mail", "Notes", "Downloads", "Music", "Code", "Archive"]
EXTENSIONS = ["txt", "txt", "md", "md", "csv", "html", "txt", "log"]
FILES_PER_FOLDER = 40


def vocabulary(rng, size):
    syllables = [c + v for c in "bcdfghjklmnprstvwz" for v in "aeiou"] + ["qu", "th", "sh", "ch"]
    words = set()
    while len(words) < size:
        words.add("".join(rng.choice(syllables) for _ in range(rng.randint(1, 4))))
    # The query words appear only where put on purpose.
    words -= {"lantern", "zanzibar", "lighthouse", "quasar", "marmalade"}
    return sorted(words)


def folder_of(number, words):
    parts = [TOPS[number % len(TOPS)]]
    rest = number // len(TOPS)
    while rest:
        parts.append(f"{words[rest % len(words)]}-{rest % 20}")
        rest //= 20
    return os.path.join(*parts)


def main():
    root, count = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    rng = random.Random(seed)
    words = vocabulary(rng, 20000)
    # A long tail: the n-th word weighs 1/n.
    weights = list(itertools.accumulate(1.0 / (n + 1) for n in range(len(words))))
    single = count // 2
    made = set()
    for i in range(count):
        folder = os.path.join(root, folder_of(i // FILES_PER_FOLDER, words))
        if folder not in made:
            os.makedirs(folder, exist_ok=True)
            made.add(folder)
        extension = EXTENSIONS[i % len(EXTENSIONS)]
        body = rng.choices(words, cum_weights=weights, k=rng.randint(20, 300))
        if i % 50:
            body.insert(rng.randrange(len(body) + 1), "lantern")
        if i % 1000 == 7:
            body.insert(rng.randrange(len(body) + 1), "zanzibar lighthouse")
        if i == single:
            body.insert(rng.randrange(len(body) + 1), "quasar marmalade")
        lines = [" ".join(body[j:j + 12]) for j in range(0, len(body), 12)]
        if extension == "csv":
            text = "\n".join(line.replace(" ", ",") for line in lines)
        elif extension == "html":
            text = "<html><body>" + "".join(f"<p>{line}</p>" for line in lines) + "</body></html>"
        elif extension == "md":
            text = "# " + lines[0] + "\n\n" + "\n".join(lines[1:])
        else:
            text = "\n".join(lines)
        path = os.path.join(folder, f"{words[i % len(words)]}-{i}.{extension}")
        with open(path, "w") as out:
            out.write(text + "\n")
        stamp = 1_600_000_000 + (i * 7919) % 100_000_000
        os.utime(path, (stamp, stamp))
        if i % 100_000 == 99_999:
            print(f"  {i + 1} files", file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
