#!/usr/bin/python3
"""Checks the .deb and the user-folder archive that `--target package` made.

    check_packages.py --deb PATH --archive PATH --data DIR --version X.Y.Z
                      --qt N --obs-version X.Y.Z [--program NAME ...]

The .deb: exactly the module in /usr/lib/<multiarch>/obs-plugins/, the data
folder's files in /usr/share/obs/obs-plugins/tallyhook/, the programs in
/usr/bin/ with their manual pages, and the copyright and changelog in /usr/share/doc/tallyhook/; its
version, its dependencies (obs-studio and the libraries of the binaries,
among them the Qt it was built with) and a description that names the OBS and
Qt it was built for; lintian, pedantic, reports nothing. The archive: exactly
tallyhook/bin/64bit/tallyhook.so and the data folder's files under
tallyhook/data/. Every module: a stripped shared object with the OBS entry
points and no run path.
Exit status: 0 passed, 1 failed.
"""

import argparse
import os
import re
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

failures = []


def check(cond, msg):
    if not cond:
        failures.append(msg)
        print(f"FAILED: {msg}", flush=True)
    return cond


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def data_files(data_dir):
    return {str(p.relative_to(data_dir)) for p in Path(data_dir).rglob("*") if p.is_file()}


def parents(paths):
    """Every folder on the way to the paths, without the root."""
    out = set()
    for p in paths:
        for q in Path(p).parents:
            if str(q) not in ("/", "."):
                out.add(str(q))
    return out


def check_module(label, path):
    r = run("readelf", "--file-header", "--sections", "--dynamic", "--wide", str(path))
    check(r.returncode == 0, f"{label}: readelf fails: {r.stderr.strip()}")
    check("DYN (Shared object file)" in r.stdout, f"{label}: not a shared object")
    check(not re.search(r"\] \.(symtab|debug_\w+|comment) ", r.stdout), f"{label}: not stripped")
    check("(RPATH)" not in r.stdout and "(RUNPATH)" not in r.stdout, f"{label}: has a run path")
    check("BIND_NOW" in r.stdout, f"{label}: not linked with -z now")
    symbols = run("nm", "--dynamic", "--defined-only", str(path)).stdout.split()
    for entry in ("obs_module_load", "obs_module_unload", "obs_module_ver", "obs_module_set_pointer"):
        check(entry in symbols, f"{label}: exports no {entry}")


def check_deb(args, tmp):
    deb = Path(args.deb)
    arch = run("dpkg", "--print-architecture").stdout.strip()
    check(re.fullmatch(re.escape(args.version) + r"~(deb\d+|debsid)", args.deb_version) is not None,
          f"the .deb's version {args.deb_version} is not {args.version}~ and a Debian release")
    check(deb.name == f"tallyhook_{args.deb_version}_{arch}.deb", f"the .deb is named {deb.name}")
    field = lambda name: run("dpkg-deb", "--field", str(deb), name).stdout.strip()
    check(field("Package") == "tallyhook", f"Package: {field('Package')}")
    check(field("Version") == args.deb_version, f"Version: {field('Version')}, not {args.deb_version}")
    check(field("Architecture") == arch, f"Architecture: {field('Architecture')}")

    depends = [d.strip() for d in field("Depends").split(",")]
    obs = [d for d in depends if d.startswith("obs-studio ")]
    qt_lib = f"libqt{args.qt}widgets" if args.qt == "5" else "libqt6widgets6"
    check(obs, f"Depends has no obs-studio: {depends}")
    check(any(d.startswith(qt_lib) for d in depends), f"Depends has no {qt_lib} (shlibdeps): {depends}")
    # libobs0t64 since Debian 13 (64-bit time_t).
    check(any(re.match(r"libobs0(t64)? ", d) for d in depends), f"Depends has no libobs0 (shlibdeps): {depends}")
    # Clip files cut with FFmpeg's libraries.
    for lib in ("libavformat", "libavcodec", "libavutil"):
        check(any(re.match(lib + r"\d+ ", d) for d in depends), f"Depends has no {lib} (shlibdeps): {depends}")
    major = int(args.obs_version.split(".")[0])
    wanted = (["obs-studio (>= %s)" % ".".join(args.obs_version.split(".")[:2]), "obs-studio (<< 30)"]
              if args.qt == "5" else ["obs-studio (>= %s)" % (".".join(args.obs_version.split(".")[:2])
                                                             if major >= 30 else "30")])
    check(obs == wanted, f"obs-studio dependencies {obs}, not {wanted}")
    qt_version = run("pkg-config", "--modversion", f"Qt{args.qt}Core").stdout.strip()
    description = field("Description")
    check(f"OBS Studio {args.obs_version}" in description and f"Qt {qt_version}" in description,
          f"the description does not name OBS Studio {args.obs_version} and Qt {qt_version}:\n{description}")

    listing = run("dpkg-deb", "--contents", str(deb)).stdout.splitlines()
    files = {"/" + l.split(None, 5)[5].removeprefix("./") for l in listing if not l.startswith("d")}
    module_dir = f"/usr/lib/{run('dpkg-architecture', '-qDEB_HOST_MULTIARCH').stdout.strip()}/obs-plugins"
    expected = ({f"{module_dir}/tallyhook.so", "/usr/share/doc/tallyhook/copyright",
                 "/usr/share/doc/tallyhook/changelog.gz"}
                | {f"/usr/share/obs/obs-plugins/tallyhook/{f}" for f in data_files(args.data)}
                | {f"/usr/bin/{p}" for p in args.program}
                | {f"/usr/share/man/man1/{p}.1.gz" for p in args.program})
    check(files == expected, f"the .deb holds {sorted(files)}, expected {sorted(expected)}")

    root = Path(tmp) / "deb"
    run("dpkg-deb", "--extract", str(deb), str(root))
    if (root / module_dir.lstrip("/") / "tallyhook.so").exists():
        check_module(".deb module", root / module_dir.lstrip("/") / "tallyhook.so")
    for f in data_files(args.data):
        installed = root / "usr/share/obs/obs-plugins/tallyhook" / f
        check(installed.exists() and installed.read_bytes() == (Path(args.data) / f).read_bytes(),
              f".deb: {installed} differs from the data folder's {f}")

    lint = run("lintian", "--display-info", "--pedantic", "--display-experimental",
               "--fail-on", "error,warning,info,pedantic,experimental", str(deb))
    tags = [l for l in lint.stdout.splitlines() if re.match(r"^[EWIPX]: ", l)]
    print(f"lintian (pedantic, experimental): {len(tags)} tags", flush=True)
    for t in tags:
        print("  " + t)
    check(lint.returncode == 0 and not tags, f"lintian reports {len(tags)} tags (exit {lint.returncode})")


def check_archive(args, tmp):
    archive = Path(args.archive)
    machine = os.uname().machine
    check(archive.name == f"tallyhook-{args.version}-linux-{machine}-qt{args.qt}.tar.gz",
          f"the archive is named {archive.name}")
    with tarfile.open(archive) as tar:
        members = {m.name.rstrip("/") for m in tar.getmembers()}
        files = {m.name for m in tar.getmembers() if m.isfile()}
        check(all(not m.name.startswith(("/", "..")) and ".." not in Path(m.name).parts for m in tar.getmembers()),
              "the archive has entries outside its folder")
        if not failures:
            tar.extractall(Path(tmp) / "archive")
    expected = {"tallyhook/bin/64bit/tallyhook.so"} | {f"tallyhook/data/{f}" for f in data_files(args.data)}
    check(files == expected, f"the archive holds {sorted(files)}, expected {sorted(expected)}")
    check(members == expected | parents(expected), f"the archive has other entries: {sorted(members - expected)}")
    module = Path(tmp) / "archive/tallyhook/bin/64bit/tallyhook.so"
    if module.exists():
        check_module("archive module", module)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--deb", required=True)
    ap.add_argument("--archive", required=True)
    ap.add_argument("--data", required=True, help="the repository's data folder")
    ap.add_argument("--version", required=True)
    ap.add_argument("--deb-version", required=True, help="the .deb's version: X.Y.Z~RELEASE (deb12, deb13, debsid)")
    ap.add_argument("--qt", required=True, choices=["5", "6"])
    ap.add_argument("--obs-version", required=True, help="the libobs version built against")
    ap.add_argument("--program", action="append", default=[], help="a program the .deb puts in /usr/bin")
    args = ap.parse_args()
    for p in (args.deb, args.archive):
        if not Path(p).is_file():
            print(f"FAILED: no {p}")
            return 1
    with tempfile.TemporaryDirectory(prefix="tallyhook-package-check-") as tmp:
        check_deb(args, tmp)
        check_archive(args, tmp)
    print(f"package-check: {'passed' if not failures else f'{len(failures)} checks FAILED'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
