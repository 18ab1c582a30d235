#!/usr/bin/env python3
"""Runs the installation scenarios: a small package with the updater stand-in as autoUpdate.exe,
the test CDN serving it with the test product's CA, the test event service beside it, then the
scenario program under Wine with both in its environment.

  run_scenarios.py SCRATCH PKI UPDATER INI -- WINE_RUN PROGRAM [ARGS...]

The program also gets RV_E2E_PACKAGE (the package folder) and RV_E2E_CDN_PY (cdn.py, for
`cdn.py ctl` from the program). Everything started here ends with the program.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SERVERS = os.path.join(os.path.dirname(HERE), "servers")
sys.path.insert(0, SERVERS)
import package  # noqa: E402


def main():
    argv = sys.argv[1:]
    split = argv.index("--")
    scratch, pki, updater, ini = argv[:split]
    command = argv[split + 1:]
    scratch = os.path.abspath(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    pkg = os.path.join(scratch, "pkg")
    package.make_package(pkg, profile="small", add=["%s=autoUpdate.exe" % updater])
    env = dict(os.environ, RV_E2E_PACKAGE=pkg, RV_E2E_CDN_PY=os.path.join(SERVERS, "cdn.py"))
    return subprocess.call(
        [sys.executable, os.path.join(SERVERS, "cdn.py"), "serve", pkg,
         "--state", os.path.join(scratch, "cdn"), "--pki", pki, "--",
         sys.executable, os.path.join(SERVERS, "event_server.py"),
         "--scratch", os.path.join(scratch, "events"), "--config", ini, "--"] + command,
        env=env)


if __name__ == "__main__":
    sys.exit(main())
