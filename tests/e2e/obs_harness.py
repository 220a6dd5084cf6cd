"""Runs the real OBS Studio headless and drives it through obs-websocket 5.

Everything here starts processes only inside a private network namespace that
has nothing but loopback: OBS contacts the internet when it starts and
obs-websocket listens on all addresses. `enter_private_network` re-executes the
calling script under `unshare --net` and refuses to go on otherwise.

One `ObsRun` is one fresh OBS configuration folder with the module installed,
an Xvfb display, optionally an nginx RTMP sink, and one OBS process with a
websocket connection. Every process it starts is ended by its id when the run
is closed.
"""

import asyncio
import configparser
import fcntl
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from pathlib import Path

HERE = Path(__file__).resolve().parent
CONFIG_TEMPLATES = HERE / "obs-config"
PYTHON = "/usr/bin/python3"  # Debian's, which sees python3-websockets
NETNS_MARK = "TALLYHOOK_E2E_PRIVATE_NET"
MODULE_NAME = "tallyhook"
PROBE_NAME = "tallyhook-e2e-probe"
PROBE_VENDOR = "tallyhook-e2e"
FPS = 30
FRAME_MS = 1000.0 / FPS


class HarnessError(Exception):
    pass


def log(msg):
    print(f"[e2e {time.strftime('%H:%M:%S')}] {msg}", flush=True)


# --------------------------------------------------------------------------
# Private network namespace

def _net_ns_id(pid):
    try:
        return os.readlink(f"/proc/{pid}/ns/net")
    except OSError:
        return None


def network_interfaces():
    """Interfaces of the current network namespace (from /proc/self/net/dev,
    which follows the namespace, unlike /sys/class/net)."""
    names = []
    with open("/proc/self/net/dev") as f:
        for line in f.readlines()[2:]:
            names.append(line.split(":", 1)[0].strip())
    return names


def in_private_network():
    ours = _net_ns_id("self")
    init = _net_ns_id(1)
    return ours is not None and ours != init and network_interfaces() == ["lo"]


# The mount namespace that the script was started in (set on re-execution).
OUTER_MOUNTS = "TALLYHOOK_E2E_OUTER_MOUNTS"
# The test build's crash reporter (tests/support/crash-report), preloaded into OBS.
CRASH_REPORT_LIB = "TALLYHOOK_CRASH_REPORT_LIB"
# How each of its lines in OBS's output begins.
CRASH_PREFIX = "tallyhook-crash:"
_CRASH_FRAME = re.compile(r"^tallyhook-crash: #\d+ (/\S+)\+(0x[0-9a-f]+)")


def crash_frame_of_ours(line):
    """The module and offset of a crash reporter's frame in one of the
    modules the run loads, or None. OBS's own program is named as it was
    started ("obs"), its libraries by their system paths; the modules the run
    loads (and the reporter) sit in the build's or the run's own folders."""
    m = _CRASH_FRAME.match(line)
    if not m or m.group(1).startswith(("/usr/", "/lib")):
        return None
    return m.group(1), m.group(2)


def enter_private_network(argv):
    """Re-executes `argv` (a python script and its arguments) inside a new
    network namespace, or, when already inside one, brings up loopback.
    Returns only inside the private namespace."""
    if os.environ.get(NETNS_MARK) == "1":
        if not in_private_network():
            raise HarnessError("not in a private network namespace with only loopback; refusing to start OBS")
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return
    if not shutil.which("unshare"):
        raise HarnessError("unshare (util-linux) is needed to run OBS in a private network namespace")
    env = dict(os.environ)
    env[NETNS_MARK] = "1"
    env[OUTER_MOUNTS] = os.readlink("/proc/self/ns/mnt")
    # A mount namespace too, so that a run can put its recordings on a
    # tmpfs of its own (ObsRun's recordings_tmpfs).
    cmd = ["unshare", "--net", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        cmd.append("--map-root-user")
    cmd += ["--", PYTHON] + list(argv)
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvpe(cmd[0], cmd, env)


# Every run of the real OBS on this machine holds this lock shared; a test
# that installs the plug-in system-wide (which every OBS started meanwhile
# would load) holds it exclusively.
REAL_OBS_LOCK = "/tmp/tallyhook-real-obs.lock"


def lock_real_obs(exclusive=False):
    """Takes the machine-wide real-OBS lock (blocking) and returns the open
    file that holds it; the lock goes with the file or the process."""
    f = open(REAL_OBS_LOCK, "a")
    fcntl.flock(f, fcntl.LOCK_EX if exclusive else fcntl.LOCK_SH)
    return f


def require_private_network():
    if not in_private_network():
        raise HarnessError("refusing to start OBS, Xvfb or nginx outside a private network namespace")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# --------------------------------------------------------------------------
# Processes

class Processes:
    """Every process the harness started, each in a process group of its own
    (OBS starts obs-ffmpeg-mux as a child), ended by id at close."""

    def __init__(self):
        self.procs = []

    def start(self, name, cmd, **kw):
        kw.setdefault("start_new_session", True)
        p = subprocess.Popen(cmd, **kw)
        self.procs.append((name, p))
        log(f"started {name} (pid {p.pid})")
        return p

    @staticmethod
    def end(name, p, sig=signal.SIGTERM, timeout=10):
        if p.poll() is None:
            try:
                os.killpg(p.pid, sig)
            except ProcessLookupError:
                pass
            try:
                p.wait(timeout)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait(10)
        # children left in the group (a muxer whose parent was killed)
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    def close(self):
        for name, p in reversed(self.procs):
            self.end(name, p)
        self.procs = []


# --------------------------------------------------------------------------
# obs-websocket 5 client

class RequestFailed(HarnessError):
    def __init__(self, rtype, status):
        self.status = status
        super().__init__(f"{rtype} failed: code {status.get('code')} {status.get('comment', '')}")


class ObsWebSocket:
    """A small obs-websocket 5 client (Hello op 0, Identify op 1, Identified
    op 2, Event op 5, Request op 6, RequestResponse op 7). The asyncio loop runs
    in a thread of its own; the methods here are synchronous."""

    ALL_EVENTS = 2047  # General .. Ui, no high-volume events

    def __init__(self, url, timeout=10, subscriptions=None):
        import websockets  # python3-websockets
        self._websockets = websockets
        self.url = url
        self.subscriptions = self.ALL_EVENTS if subscriptions is None else subscriptions
        # Every answer and event gets the place in which it arrived.
        self.arrivals = 0
        self.loop = asyncio.new_event_loop()
        self.thread = threading.Thread(target=self.loop.run_forever, daemon=True)
        self.thread.start()
        self.pending = {}
        self.events = []
        self.events_cv = threading.Condition()
        self.closed = False
        self.ws = None
        fut = asyncio.run_coroutine_threadsafe(self._connect(), self.loop)
        fut.result(timeout)

    async def _connect(self):
        self.ws = await self._websockets.connect(self.url, max_size=None, open_timeout=5, ping_interval=None)
        hello = json.loads(await self.ws.recv())
        if hello.get("op") != 0:
            raise HarnessError(f"expected Hello, got {hello}")
        self.hello = hello["d"]
        await self.ws.send(json.dumps({"op": 1, "d": {"rpcVersion": 1, "eventSubscriptions": self.subscriptions}}))
        ident = json.loads(await self.ws.recv())
        if ident.get("op") != 2:
            raise HarnessError(f"expected Identified, got {ident}")
        self.reader = self.loop.create_task(self._read())

    async def _read(self):
        try:
            async for raw in self.ws:
                msg = json.loads(raw)
                op, d = msg.get("op"), msg.get("d", {})
                self.arrivals += 1
                d["_arrival"] = self.arrivals
                if op in (7, 9):
                    fut = self.pending.pop(d.get("requestId"), None)
                    if fut and not fut.done():
                        fut.set_result(d)
                elif op == 5:
                    d["_received"] = time.monotonic()
                    with self.events_cv:
                        self.events.append(d)
                        self.events_cv.notify_all()
        except Exception:
            pass
        finally:
            self.closed = True
            for fut in self.pending.values():
                if not fut.done():
                    fut.set_exception(ConnectionError("obs-websocket connection closed"))
            self.pending.clear()
            with self.events_cv:
                self.events_cv.notify_all()

    async def _request(self, rtype, data, timeout):
        rid = uuid.uuid4().hex
        fut = self.loop.create_future()
        self.pending[rid] = fut
        msg = {"op": 6, "d": {"requestType": rtype, "requestId": rid}}
        if data is not None:
            msg["d"]["requestData"] = data
        await self.ws.send(json.dumps(msg))
        return await asyncio.wait_for(fut, timeout)

    async def _batch(self, requests, timeout):
        rid = uuid.uuid4().hex
        fut = self.loop.create_future()
        self.pending[rid] = fut
        await self.ws.send(json.dumps({"op": 8, "d": {"requestId": rid, "haltOnFailure": False,
                                                       "executionType": 0, "requests": requests}}))
        return await asyncio.wait_for(fut, timeout)

    def batch(self, requests, timeout=60):
        """RequestBatch (op 8), run one after another on obs-websocket's
        thread (SerialRealtime); the results in order."""
        if self.closed:
            raise ConnectionError("obs-websocket connection closed")
        fut = asyncio.run_coroutine_threadsafe(self._batch(requests, timeout), self.loop)
        return fut.result(timeout + 5).get("results", [])

    def request_raw(self, rtype, data=None, timeout=30):
        if self.closed:
            raise ConnectionError("obs-websocket connection closed")
        fut = asyncio.run_coroutine_threadsafe(self._request(rtype, data, timeout), self.loop)
        return fut.result(timeout + 5)

    def request(self, rtype, data=None, timeout=30, check=True):
        d = self.request_raw(rtype, data, timeout)
        status = d.get("requestStatus", {})
        if check and not status.get("result"):
            raise RequestFailed(rtype, status)
        return d.get("responseData") or {}

    def vendor(self, request_type, data=None, timeout=30):
        # obs-websocket 5.1 refuses an empty requestData object
        res = self.request("CallVendorRequest", {"vendorName": PROBE_VENDOR, "requestType": request_type,
                                                 "requestData": data or {"none": True}}, timeout=timeout)
        return res.get("responseData") or {}

    def mark_events(self):
        """Position in the event list; wait_event looks only at later events."""
        with self.events_cv:
            return len(self.events)

    def wait_event(self, etype, pred=None, since=0, timeout=30):
        deadline = time.monotonic() + timeout
        with self.events_cv:
            while True:
                for e in self.events[since:]:
                    if e.get("eventType") == etype and (pred is None or pred(e.get("eventData", {}))):
                        return e
                left = deadline - time.monotonic()
                if left <= 0:
                    raise HarnessError(f"no {etype} event within {timeout} s")
                if self.closed:
                    raise HarnessError(f"connection closed while waiting for {etype}")
                self.events_cv.wait(min(left, 0.5))

    def close(self):
        if self.ws is not None and not self.closed:
            try:
                asyncio.run_coroutine_threadsafe(self.ws.close(), self.loop).result(5)
            except Exception:
                pass
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)


# --------------------------------------------------------------------------
# One OBS run

def _fill(text, values):
    for k, v in values.items():
        text = text.replace(f"@{k}@", str(v))
    left = re.findall(r"@[A-Z_]+@", text)
    if left:
        raise HarnessError(f"unfilled placeholders {left}")
    return text


class ObsRun:
    """A fresh OBS configuration, Xvfb, optional nginx-rtmp and OBS.

    Use as a context manager; call `start()` after adjusting the
    configuration (profile keys, settings file)."""

    def __init__(self, module, data, probe=None, keep=None, name="run", split=False, split_type="Manual",
                 preview=False, rtmp=False, plugin_settings=None, width=1280, height=800, file_modes_apply=False,
                 without_websocket=False, obs_args=(), recordings_tmpfs=False):
        require_private_network()
        # module None: no plug-in in the user's folder (a system-wide one is tested)
        self.module = Path(module).resolve() if module else None
        self.data = Path(data).resolve() if module else None
        self.probe = Path(probe).resolve() if probe else None
        for p in [q for q in (self.module, self.data, self.probe) if q]:
            if not p.exists():
                raise HarnessError(f"missing {p}")
        if keep:
            self.root = Path(keep).resolve() / name
            if self.root.exists():
                shutil.rmtree(self.root)
            self.root.mkdir(parents=True)
            self.keep = True
        else:
            self.root = Path(tempfile.mkdtemp(prefix=f"tallyhook-e2e-{name}-"))
            self.keep = False
        self.home = self.root / "home"
        self.config_home = self.home / ".config"
        self.obs_config = self.config_home / "obs-studio"
        self.rec_dir = self.root / "recordings"
        self.plugin_config = self.obs_config / "plugin_config" / MODULE_NAME
        self.settings_path = self.plugin_config / "settings.json"
        self.ws_port = free_port()
        self.rtmp_port = free_port() if rtmp else None
        self.rtmp = rtmp
        self.width, self.height = width, height
        self.procs = Processes()
        self.display = None
        self.obs = None
        self.ws = None
        self.obs_stdout = self.root / "obs-stdout.txt"
        self.sent_signal = False  # stop_obs's signal (None: the window closed); False: not stopped
        self.split = split
        self.split_type = split_type
        self.preview = preview
        # OBS runs as root here, and root ignores file modes; without
        # CAP_DAC_OVERRIDE a folder of mode 0555 is unwritable for OBS.
        self.file_modes_apply = file_modes_apply
        # obs-websocket hidden from OBS (an empty file bind-mounted over it, in
        # a mount namespace of OBS's own): nothing drives OBS then, so extra
        # command-line options (--startrecording) must.
        self.without_websocket = without_websocket
        self.obs_args = list(obs_args)
        self.recordings_tmpfs = recordings_tmpfs
        self._write_config(plugin_settings)

    # ---- configuration

    def _mount_recordings_tmpfs(self):
        """The recordings on a tmpfs of their own, in this process's mount
        namespace: the plug-in keeps clip files off a disk that is nearly
        full, and how full the machine's disk is must not decide a test.
        Gone with the namespace, kept run folder or not."""
        if os.readlink("/proc/self/ns/mnt") == os.environ.get(OUTER_MOUNTS, os.readlink("/proc/self/ns/mnt")):
            raise HarnessError("not in a mount namespace of its own; refusing to mount over the recordings")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2g,mode=0755", "tmpfs", str(self.rec_dir)], check=True)

    def _write_config(self, plugin_settings):
        t = CONFIG_TEMPLATES
        self.rec_dir.mkdir(parents=True)
        if self.recordings_tmpfs:
            self._mount_recordings_tmpfs()
        prof = self.obs_config / "basic" / "profiles" / "Test"
        scenes = self.obs_config / "basic" / "scenes"
        prof.mkdir(parents=True)
        scenes.mkdir(parents=True)
        (self.home / "Videos").mkdir(parents=True)
        values = {"WS_PORT": self.ws_port, "PREVIEW": "true" if self.preview else "false",
                  "REC_DIR": str(self.rec_dir), "SPLIT": "true" if self.split else "false",
                  "SPLIT_TYPE": self.split_type, "RTMP_PORT": self.rtmp_port or 1935}
        (self.obs_config / "global.ini").write_text(_fill((t / "global.ini.in").read_text(), values))
        if obs_version() >= (30,):
            # obs-websocket 5.5 (OBS 30+) keeps its settings in a file of its own.
            ws_config = self.obs_config / "plugin_config" / "obs-websocket"
            ws_config.mkdir(parents=True)
            (ws_config / "config.json").write_text(json.dumps({
                "alerts_enabled": False, "auth_required": False, "first_load": False, "server_enabled": True,
                "server_password": "", "server_port": self.ws_port}))
        (prof / "basic.ini").write_text(_fill((t / "basic.ini.in").read_text(), values))
        (prof / "service.json").write_text(_fill((t / "service.json.in").read_text(), values))
        shutil.copy(t / "recordEncoder.json", prof / "recordEncoder.json")
        shutil.copy(t / "streamEncoder.json", prof / "streamEncoder.json")
        shutil.copy(t / "scene-collection.json", scenes / "Test.json")
        # the module and its data, where OBS looks for user modules
        if self.module:
            plug = self.obs_config / "plugins" / MODULE_NAME
            (plug / "bin" / "64bit").mkdir(parents=True)
            shutil.copy(self.module, plug / "bin" / "64bit" / f"{MODULE_NAME}.so")
            shutil.copytree(self.data, plug / "data")
        if self.probe:
            pp = self.obs_config / "plugins" / PROBE_NAME / "bin" / "64bit"
            pp.mkdir(parents=True)
            shutil.copy(self.probe, pp / f"{PROBE_NAME}.so")
            (self.obs_config / "plugins" / PROBE_NAME / "data").mkdir()
        if plugin_settings is not None:
            self.plugin_config.mkdir(parents=True)
            self.settings_path.write_text(json.dumps(plugin_settings, indent=4))

    def set_record_format(self, name):
        """The recording's format ("mkv", "mp4", "hybrid_mp4", ...): RecFormat2
        in OBS 30+, RecFormat before, in both output modes."""
        for section in ("AdvOut", "SimpleOutput"):
            self.set_profile_key(section, "RecFormat", name)
            self.set_profile_key(section, "RecFormat2", name)

    def set_profile_key(self, section, key, value):
        """Changes a key of the profile's basic.ini before OBS starts."""
        path = self.obs_config / "basic" / "profiles" / "Test" / "basic.ini"
        cp = configparser.ConfigParser(interpolation=None)
        cp.optionxform = str
        cp.read(path)
        if not cp.has_section(section):
            cp.add_section(section)
        cp.set(section, key, str(value))
        with open(path, "w") as f:
            cp.write(f, space_around_delimiters=False)

    # ---- processes

    def start(self, wait_ws=60):
        self._start_xvfb()
        if self.rtmp:
            self._start_nginx()
        self._start_obs()
        if not self.without_websocket:
            self._connect_ws(wait_ws)
        return self

    def _start_xvfb(self):
        require_private_network()
        r, w = os.pipe()
        self.xvfb = self.procs.start(
            "Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{self.width}x{self.height}x24",
                     "-nolisten", "tcp"],
            pass_fds=(w,), stdout=open(self.root / "xvfb.log", "w"), stderr=subprocess.STDOUT)
        os.close(w)
        buf = b""
        deadline = time.monotonic() + 30
        while not buf.endswith(b"\n"):
            if time.monotonic() > deadline or self.xvfb.poll() is not None:
                raise HarnessError("Xvfb did not start (see xvfb.log)")
            chunk = os.read(r, 64)
            if not chunk:
                break
            buf += chunk
        os.close(r)
        self.display = ":" + buf.decode().strip()
        log(f"Xvfb on display {self.display}")

    def _start_nginx(self):
        require_private_network()
        d = self.root / "nginx"
        d.mkdir()
        conf = _fill((CONFIG_TEMPLATES / "nginx-rtmp.conf.in").read_text(), {"DIR": d, "PORT": self.rtmp_port})
        (d / "nginx.conf").write_text(conf)
        self.nginx = self.procs.start("nginx", ["nginx", "-p", str(d), "-c", str(d / "nginx.conf"),
                                                "-e", str(d / "error.log")],
                                      stdout=subprocess.DEVNULL, stderr=open(d / "stderr.txt", "w"))
        deadline = time.monotonic() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.rtmp_port), 1).close()
                break
            except OSError:
                if self.nginx.poll() is not None or time.monotonic() > deadline:
                    raise HarnessError("nginx-rtmp did not start (see nginx/error.log)")
                time.sleep(0.1)
        log(f"nginx-rtmp on 127.0.0.1:{self.rtmp_port}")

    def env(self):
        env = dict(os.environ)
        for k in ["WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "OBS_PLUGINS_PATH", "OBS_PLUGINS_DATA_PATH",
                  "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"]:
            env.pop(k, None)
        env.update({"HOME": str(self.home), "XDG_CONFIG_HOME": str(self.config_home), "DISPLAY": self.display,
                    "XDG_SESSION_TYPE": "x11"})
        return env

    def obs_env(self):
        """OBS's environment: with the crash reporter preloaded when the
        build made one (a fault then prints its stack to OBS's output)."""
        env = self.env()
        lib = os.environ.get(CRASH_REPORT_LIB)
        if lib and os.path.exists(lib):
            env["LD_PRELOAD"] = " ".join(filter(None, [lib, env.get("LD_PRELOAD")]))
        return env

    def _start_obs(self):
        require_private_network()
        self.obs_started_at = time.time()
        cmd = ["obs", "--multi", "--disable-missing-files-check"] + self.obs_args
        if self.without_websocket:
            hidden = websocket_module()
            cmd = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                   'mount --bind /dev/null "$0" && exec "$@"', str(hidden)] + cmd
        if self.file_modes_apply:
            drop = "-dac_override,-dac_read_search"
            cmd = ["setpriv", f"--inh-caps={drop}", f"--bounding-set={drop}", "--"] + cmd
        self.obs = self.procs.start("obs", cmd,
                                    env=self.obs_env(), cwd=str(self.root), stdin=subprocess.DEVNULL,
                                    stdout=open(self.obs_stdout, "w"), stderr=subprocess.STDOUT)

    def _connect_ws(self, timeout):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            if self.obs.poll() is not None:
                raise HarnessError(f"OBS exited with {self.obs.returncode} before the websocket answered")
            try:
                self.ws = ObsWebSocket(f"ws://127.0.0.1:{self.ws_port}")
                log(f"obs-websocket {self.ws.request('GetVersion').get('obsWebSocketVersion')} answers")
                return
            except Exception as e:  # not listening yet
                last = e
                time.sleep(0.3)
        raise HarnessError(f"obs-websocket did not answer within {timeout} s: {last}")

    def capabilities(self):
        """The effective capability bits of the OBS process."""
        for line in Path(f"/proc/{self.obs.pid}/status").read_text().splitlines():
            if line.startswith("CapEff:"):
                return int(line.split()[1], 16)
        raise HarnessError("no CapEff line for the OBS process")

    def wait_finished_loading(self, timeout=30):
        """Waits until the OBS main window exists and the probe answers from
        the UI thread (OBS has finished loading by then)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.probe:
                try:
                    self.ws.vendor("ui_sync", timeout=10)
                    return
                except RequestFailed:
                    pass
            elif self.main_window_id():
                return
            time.sleep(0.3)
        raise HarnessError("OBS did not finish loading")

    # ---- OBS output control

    def start_record(self, timeout=30):
        if self.probe:
            # the output's activate signal tells where the file's first frame is
            self.ws.vendor("watch_outputs")
        since = self.ws.mark_events()
        self.ws.request("StartRecord")
        e = self.ws.wait_event("RecordStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_STARTED",
                               since=since, timeout=timeout)
        path = e["eventData"].get("outputPath")
        self.sync_ui()
        return path

    def stop_record(self, timeout=60):
        since = self.ws.mark_events()
        res = self.ws.request("StopRecord")
        e = self.ws.wait_event("RecordStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_STOPPED",
                               since=since, timeout=timeout)
        self.sync_ui()
        return e["eventData"].get("outputPath") or res.get("outputPath")

    def pause_record(self):
        """Pauses and waits until the output counts no more frames: frames
        already in the encoder still arrive for ~0.1 s after the paused event."""
        since = self.ws.mark_events()
        self.ws.request("PauseRecord")
        self.ws.wait_event("RecordStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_PAUSED",
                           since=since)
        self.sync_ui()
        if self.probe:
            last, stable_since = self.record_frames(), time.monotonic()
            deadline = time.monotonic() + 10
            while time.monotonic() - stable_since < 0.4:
                if time.monotonic() > deadline:
                    raise HarnessError("the frame count does not stop during the pause")
                time.sleep(0.05)
                now = self.record_frames()
                if now != last:
                    last, stable_since = now, time.monotonic()

    def resume_record(self):
        since = self.ws.mark_events()
        self.ws.request("ResumeRecord")
        self.ws.wait_event("RecordStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_RESUMED",
                           since=since)
        self.sync_ui()

    def outputs(self):
        """The recording and streaming outputs as the probe reads them (frame
        counts, active, paused, the recording output's "path" setting)."""
        return self.ws.vendor("outputs")

    def record_frames(self):
        return self.outputs()["recording"]["totalFrames"]

    def record_ms(self, frame_offset=0):
        """Position in the current recording file of the frame on screen now
        (the plug-in's clock): `frame_offset` is the recording's frame at
        which the current file begins. Truncated to whole milliseconds."""
        return max(0, self.screen_frames() - frame_offset) * 1000 // FPS

    def screen_frames(self):
        """The recording's frame (all files) of the frame on screen, from the
        probe's counters: the video output's frames since the recording
        output's activate signal, less those rendered while it was paused; while
        paused, the frame of the pause's count.
        Without the output's start the encoded frame count."""
        now = self.ws.vendor("counters")["now"]
        events = [e for e in self.ws.vendor("output_events")["events"] if e["output"] == "recording"]
        starts = [i for i, e in enumerate(events) if e["signal"] == "activate"]
        if not starts or not now["recording"] >= 0:
            return max(0, now["recording"])
        first, paused, paused_at = events[starts[-1]]["at"]["video"], 0, None
        for e in events[starts[-1]:]:
            if e["signal"] == "pause" and paused_at is None:
                paused_at = e["at"]["video"]
            elif e["signal"] == "unpause" and paused_at is not None:
                paused += e["at"]["video"] - paused_at
                paused_at = None
        shown = now["video"] if paused_at is None else min(now["video"], paused_at)
        return max(0, shown - first - paused)

    def record_position_ms(self):
        """The recording output's frame count as milliseconds (obs-websocket's
        outputDuration: total frames times the frame time)."""
        s = self.ws.request("GetRecordStatus")
        if not s.get("outputActive"):
            raise HarnessError("the recording is not active")
        return s["outputDuration"]

    def start_stream(self, timeout=60):
        since = self.ws.mark_events()
        before = time.monotonic()
        self.ws.request("StartStream")
        e = self.ws.wait_event("StreamStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_STARTED",
                               since=since, timeout=timeout)
        self.sync_ui()
        return before, time.monotonic(), e

    def stop_stream(self, timeout=60):
        since = self.ws.mark_events()
        self.ws.request("StopStream")
        self.ws.wait_event("StreamStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_STOPPED",
                           since=since, timeout=timeout)
        self.sync_ui()

    def recordings(self):
        return sorted(p for p in self.rec_dir.iterdir() if p.suffix in (".mkv", ".mp4", ".flv", ".mov"))

    def split_file(self, timeout=30):
        """Splits the recording into a new file (profile with
        RecSplitFile=true, RecSplitFileType=Manual); returns the new file."""
        old = set(self.recordings())
        self.trigger_hotkey("OBSBasic.SplitFile")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            new = [p for p in self.recordings() if p not in old]
            if new:
                return new[0]
            time.sleep(0.1)
        raise HarnessError("the recording was not split into a new file")

    def trigger_hotkey(self, name):
        """TriggerHotkeyByName: obs-websocket calls the hotkey's callback on
        its own thread (pressed only, no release)."""
        self.ws.request("TriggerHotkeyByName", {"hotkeyName": name})

    def hotkey_names(self):
        return self.ws.request("GetHotkeyList")["hotkeys"]

    def sync_ui(self):
        """Returns once the OBS UI thread has handled everything that was
        queued to it before this call (needs the probe module)."""
        if self.probe:
            self.ws.vendor("ui_sync")

    def press_key(self, keysym, hold=0.2):
        """A real key press on the X display (OBS's hotkey thread polls the
        keyboard, no focus needed)."""
        env = self.env()
        subprocess.run(["xdotool", "keydown", keysym], env=env, check=True)
        time.sleep(hold)
        subprocess.run(["xdotool", "keyup", keysym], env=env, check=True)

    # ---- stop

    def group_alive(self):
        """Processes of OBS's process group that are still running (not zombies)."""
        alive = []
        for d in Path("/proc").iterdir():
            if not d.name.isdigit():
                continue
            try:
                stat = (d / "stat").read_text()
            except OSError:
                continue
            fields = stat.rsplit(")", 1)[1].split()
            if int(fields[2]) == self.obs.pid and fields[0] != "Z":
                alive.append(int(d.name))
        return alive

    def stop_obs(self, sig=signal.SIGINT, timeout=60):
        """Ends OBS. SIGINT: clean exit with the frontend's EXIT event and
        module unload; SIGKILL: at once; None: a clean exit by closing the main
        window (WM_DELETE_WINDOW, as a window manager's close button does).
        Returns the exit status.

        OBS 29's SIGINT handler closes the main window from inside the signal
        handler; when the signal lands while the UI thread is in malloc, OBS
        deadlocks. Before a SIGINT the UI thread is therefore left idle for a
        moment (no websocket traffic, nothing queued)."""
        self.sent_signal = sig
        if sig == signal.SIGINT and self.ws and self.probe:
            self.sync_ui()
        if self.ws:
            self.ws.close()
            self.ws = None
        if sig == signal.SIGINT:
            time.sleep(1.0)
        if self.obs.poll() is None:
            if sig is None:
                self.close_main_window()
            else:
                os.kill(self.obs.pid, sig)
        try:
            rc = self.obs.wait(timeout)
        except subprocess.TimeoutExpired:
            self._dump_threads()
            raise HarnessError(f"OBS did not exit within {timeout} s after {sig or 'closing its window'}"
                               f"{self._hang_cause()} (thread backtraces in {self.root / 'obs-hang.txt'})")
        # after a kill the muxer child sees the end of its input and finishes
        # the file by itself; give it that chance before ending it
        deadline = time.monotonic() + 15
        while self.group_alive() and time.monotonic() < deadline:
            time.sleep(0.1)
        if self.group_alive():
            log(f"ending what is left of OBS's process group: {self.group_alive()}")
            try:
                os.killpg(self.obs.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        log(f"OBS exited with {rc} after " + (f"signal {signal.Signals(sig).name}" if sig else "closing its window"))
        return rc

    def crash_at_exit(self):
        """The crash reporter's lines when OBS died of a fault of its own while
        it exited as asked (its window closed, SIGINT or SIGTERM), and no frame
        of the stack is in a module of ours; otherwise None."""
        if self.sent_signal not in (None, signal.SIGINT, signal.SIGTERM) or not self.obs_stdout.exists():
            return None
        lines = [l for l in self.obs_stdout.read_text(errors="replace").splitlines() if l.startswith(CRASH_PREFIX)]
        if not lines or self.obs is None or self.obs.returncode is None or self.obs.returncode >= 0:
            return None
        reporter = os.path.basename(os.environ.get(CRASH_REPORT_LIB, "")) or None
        for line in lines:
            frame = crash_frame_of_ours(line)
            if frame and os.path.basename(frame[0]) != reporter:
                return None
        return lines

    def _dump_threads(self):
        if shutil.which("gdb"):
            with open(self.root / "obs-hang.txt", "w") as f:
                subprocess.run(["gdb", "-p", str(self.obs.pid), "-batch", "-ex", "thread apply all bt 20"],
                               stdout=f, stderr=subprocess.STDOUT, timeout=120)

    def _hang_cause(self):
        try:
            bt = (self.root / "obs-hang.txt").read_text(errors="replace")
        except OSError:
            return ""
        main = bt[bt.find("\nThread 1 "):]
        if "<signal handler called>" in main and "close_helper" in main and "malloc" in main:
            return " - OBS deadlocked in its own SIGINT handler (it closed its window inside the handler " \
                   "while the UI thread was in malloc)"
        return ""

    def close_main_window(self):
        """Sends WM_DELETE_WINDOW to the OBS main window, as a window manager
        does when the user clicks the window's close button."""
        win = self.main_window_id()
        if not win:
            raise HarnessError("no OBS main window to close")
        send_wm_delete(self.display, int(win))

    def close(self):
        if self.ws:
            self.ws.close()
            self.ws = None
        self.procs.close()
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- look at it

    def log_files(self):
        d = self.obs_config / "logs"
        return sorted(d.glob("*.txt")) if d.exists() else []

    def log_text(self):
        """The OBS log of this run (the log file, or stdout when there is none)."""
        files = self.log_files()
        if files:
            return files[-1].read_text(errors="replace")
        return self.obs_stdout.read_text(errors="replace")

    def mapped_files(self, file_name):
        """The paths of the files named `file_name` that the OBS process has
        mapped: the module files it has loaded and not unloaded."""
        paths = set()
        for line in Path(f"/proc/{self.obs.pid}/maps").read_text().splitlines():
            fields = line.split(maxsplit=5)
            if len(fields) == 6 and Path(fields[5]).name == file_name:
                paths.add(fields[5])
        return paths

    def main_window_id(self):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^OBS "], env=self.env(),
                           capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def fit_main_window(self):
        """Moves the main window to the screen's corner at the screen's size
        (OBS 29 opens it wider than a 1280 pixel screen)."""
        win = self.main_window_id()
        if not win:
            raise HarnessError("no OBS main window")
        env = self.env()
        subprocess.run(["xdotool", "windowmove", win, "0", "0"], env=env, check=True)
        subprocess.run(["xdotool", "windowsize", win, str(self.width), str(self.height)], env=env, check=True)
        self.sync_ui()
        return win

    def screenshot(self, path, window=None):
        win = window or self.main_window_id()
        if not win:
            raise HarnessError("no OBS main window to take a picture of")
        subprocess.run(["import", "-window", win, str(path)], env=self.env(), check=True,
                       capture_output=True)
        return Path(path)

    def x_windows(self):
        r = subprocess.run(["xwininfo", "-root", "-children"], env=self.env(), capture_output=True, text=True)
        return r.stdout


def send_wm_delete(display, window):
    """WM_DELETE_WINDOW to an X window, through libX11 (ctypes)."""
    import ctypes
    import ctypes.util

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise HarnessError(f"cannot open the X display {display}")
    try:
        ev = XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        if not x.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev)):
            raise HarnessError("XSendEvent failed")
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


def ffprobe_duration_ms(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                        "default=noprint_wrappers=1:nokey=1", str(path)], capture_output=True, text=True)
    try:
        return float(r.stdout.strip()) * 1000.0
    except ValueError:
        raise HarnessError(f"ffprobe could not read the duration of {path}: {r.stderr.strip()}")


def ffprobe_video_frames(path):
    """Counts the video frames of a file by decoding its packets' headers."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                        "stream=nb_read_packets", "-of", "default=noprint_wrappers=1:nokey=1", str(path)],
                       capture_output=True, text=True)
    try:
        return int(r.stdout.strip())
    except ValueError:
        raise HarnessError(f"ffprobe could not count the frames of {path}: {r.stderr.strip()}")


_obs_version = None


def obs_version():
    """The installed OBS's version as a tuple of numbers: (29, 0, 2), (30, 2, 3), (32, 2, 2)."""
    global _obs_version
    if _obs_version is None:
        text = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "obs-studio"], capture_output=True,
                              text=True).stdout
        numbers = re.match(r"(?:\d+:)?(\d+)\.(\d+)\.?(\d*)", text)
        if not numbers:
            raise HarnessError(f"no version of obs-studio installed: {text!r}")
        _obs_version = tuple(int(n or 0) for n in numbers.groups())
    return _obs_version


def websocket_module():
    """Where the system's OBS keeps obs-websocket."""
    found = sorted(Path("/usr/lib").glob("*/obs-plugins/obs-websocket.so")) + \
        sorted(Path("/usr/lib").glob("obs-plugins/obs-websocket.so"))
    if not found:
        raise HarnessError("obs-websocket.so is not installed (Debian: obs-studio)")
    return found[0]


def read_locale(data_dir, key, locale="en-US"):
    """A text of the module's locale file (OBS's ini format: key="text")."""
    path = Path(data_dir) / "locale" / f"{locale}.ini"
    for line in path.read_text(encoding="utf-8").splitlines():
        k, sep, v = line.partition("=")
        if sep and k.strip() == key:
            v = v.strip()
            if len(v) >= 2 and v[0] == '"' and v[-1] == '"':
                v = v[1:-1]
            return v.replace('\\"', '"').replace("\\n", "\n")
    return None
