#!/usr/bin/python3
"""Fetches the agreement page's scripts from the npm registry into the build tree.

  fetch_scripts.py OUTDIR CACHEDIR

jQuery 1.7.2 as the browser library (npm carries it wrapped for node: the library is cut out
of the wrapper unchanged) and jquery.nicescroll (3.6.8: the registry has no 3.5.0). The
package tarballs are kept in CACHEDIR, so the registry is needed only once per machine.
Without network and cache the build stops here with a message saying so.
"""
import os
import shutil
import subprocess
import sys
import tarfile

PACKAGES = {
    "jquery": ("1.7.2", "package/lib/node-jquery.js", "jquery.min.js"),
    "jquery.nicescroll": ("3.6.8", "package/jquery.nicescroll.js", "jquery.nicescroll.js"),
}


def tarball(name, version, cache):
    path = os.path.join(cache, f"{name}-{version}.tgz")
    if os.path.exists(path):
        return path
    os.makedirs(cache, exist_ok=True)
    npm = shutil.which("npm")
    if not npm:
        sys.exit("web assets: npm is not on the PATH (it comes with the machine's Node.js)")
    done = subprocess.run([npm, "pack", f"{name}@{version}", "--silent"], cwd=cache,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    if done.returncode != 0 or not os.path.exists(path):
        sys.exit(f"web assets: npm could not fetch {name}@{version} from the registry "
                 f"(no network?): {done.stderr.strip()[:300]}")
    return path


def browser_jquery(text):
    """The library between its licence comment and '})( window );', without node's wrapper."""
    start = text.index("/*!\n * jQuery JavaScript Library v1.7.2")
    end = text.index("\n})( window );", start) + len("\n})( window );")
    return text[start:end] + "\n"


def main():
    out, cache = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name, (version, member, target) in PACKAGES.items():
        with tarfile.open(tarball(name, version, cache)) as tar:
            text = tar.extractfile(member).read().decode("utf-8")
        if name == "jquery":
            text = browser_jquery(text)
        with open(os.path.join(out, target), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
