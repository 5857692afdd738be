#!/usr/bin/python3
"""Starts and stops the database servers of the ODBC tests.

  odbc_servers.py start FOLDER   PostgreSQL 15 (initdb, pg_ctl) on 127.0.0.1
                                 with its socket in FOLDER, and MariaDB
                                 (mariadb-install-db, mariadbd) without
                                 networking on a socket in FOLDER; each with
                                 a user "qn" that needs no password.
  odbc_servers.py stop FOLDER    stops both by the PIDs they recorded and
                                 removes FOLDER.

FOLDER/servers.txt tells the tests what runs: "pg=ok|missing|failed",
"pg_port=N", "my=ok|missing|failed", "my_socket=PATH". A server whose
programs are not installed is "missing"; the tests then skip, or fail with
CI=true, as does this script.

The servers refuse to run as root: run by root (as in CI), each runs as its
package's system user ("postgres", "mysql"), or as the system user "qnodbc"
made here when that user is missing.
"""

import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time

PG_BIN = "/usr/lib/postgresql/15/bin"
MARIADB_INSTALL = "/usr/bin/mariadb-install-db"
MARIADBD = "/usr/sbin/mariadbd"
MARIADB_CLIENT = "/usr/bin/mariadb"


def run_as_prefix(preferred):
    if os.geteuid() != 0:
        return [], None
    for name in (preferred, "qnodbc"):
        try:
            entry = pwd.getpwnam(name)
            return ["/usr/sbin/runuser", "-u", name, "--"], entry
        except KeyError:
            continue
    subprocess.run(["/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                    "qnodbc"], check=True)
    return ["/usr/sbin/runuser", "-u", "qnodbc", "--"], pwd.getpwnam("qnodbc")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def own(path, entry):
    if entry is not None:
        os.chown(path, entry.pw_uid, entry.pw_gid)


def start_postgres(folder, state):
    if not os.path.exists(os.path.join(PG_BIN, "initdb")):
        state["pg"] = "missing"
        return
    prefix, entry = run_as_prefix("postgres")
    run = os.path.join(folder, "pgrun")  # socket and log, the server's own
    data = os.path.join(folder, "pg")
    for path in (run, data):
        os.mkdir(path, 0o700 if path == data else 0o755)
        own(path, entry)
    log = open(os.path.join(folder, "pg-setup.log"), "w")
    try:
        subprocess.run(prefix + [os.path.join(PG_BIN, "initdb"), "-D", data, "-U", "qn", "-A", "trust",
                                 "--no-sync", "-E", "UTF8", "--locale=C"],
                       check=True, stdout=log, stderr=log, timeout=120)
        port = free_port()
        options = "-k %s -h 127.0.0.1 -p %d -F -c fsync=off -c full_page_writes=off" % (run, port)
        subprocess.run(prefix + [os.path.join(PG_BIN, "pg_ctl"), "-D", data, "-o", options, "-l",
                                 os.path.join(run, "pg.log"), "-w", "-t", "60", "start"],
                       check=True, stdout=log, stderr=log, timeout=90)
        with open(os.path.join(data, "postmaster.pid")) as f:
            state["pg_pid"] = f.readline().strip()
        state["pg_port"] = str(port)
        state["pg"] = "ok"
    except (subprocess.SubprocessError, OSError) as error:
        log.write("start failed: %s\n" % error)
        state["pg"] = "failed"


def start_mariadb(folder, state):
    if not (os.path.exists(MARIADB_INSTALL) and os.path.exists(MARIADBD)):
        state["my"] = "missing"
        return
    prefix, entry = run_as_prefix("mysql")
    run = os.path.join(folder, "myrun")  # socket, PID file and log, the server's own
    data = os.path.join(folder, "my")
    for path in (run, data):
        os.mkdir(path, 0o700 if path == data else 0o755)
        own(path, entry)
    sock = os.path.join(run, "my.sock")
    pid_file = os.path.join(run, "my.pid")
    user = ["--user=" + entry.pw_name] if entry is not None else []
    log = open(os.path.join(folder, "my-setup.log"), "w")
    try:
        subprocess.run(prefix + [MARIADB_INSTALL, "--no-defaults", "--datadir=" + data,
                                 "--auth-root-authentication-method=normal", "--skip-test-db"] + user,
                       check=True, stdout=log, stderr=log, timeout=120)
        server = subprocess.Popen(prefix + [MARIADBD, "--no-defaults", "--datadir=" + data, "--socket=" + sock,
                                            "--skip-networking", "--pid-file=" + pid_file,
                                            "--log-error=" + os.path.join(run, "my.log"),
                                            "--innodb-flush-log-at-trx-commit=0", "--skip-log-bin"] + user,
                                  stdout=log, stderr=log, stdin=subprocess.DEVNULL, start_new_session=True)
        deadline = time.time() + 60
        while time.time() < deadline and server.poll() is None:
            ready = subprocess.run([MARIADB_CLIENT, "--no-defaults", "-S", sock, "-u", "root", "-e", "SELECT 1"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if ready.returncode == 0 and os.path.exists(pid_file):
                break
            time.sleep(0.2)
        else:
            raise OSError("mariadbd did not answer")
        subprocess.run([MARIADB_CLIENT, "--no-defaults", "-S", sock, "-u", "root", "-e",
                        "CREATE USER 'qn'@'localhost'; GRANT ALL ON *.* TO 'qn'@'localhost';"],
                       check=True, stdout=log, stderr=log, timeout=30)
        with open(pid_file) as f:
            state["my_pid"] = f.readline().strip()
        state["my_socket"] = sock
        state["my"] = "ok"
    except (subprocess.SubprocessError, OSError) as error:
        log.write("start failed: %s\n" % error)
        state["my"] = "failed"


def read_state(folder):
    state = {}
    try:
        with open(os.path.join(folder, "servers.txt")) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                state[key] = value
    except OSError:
        pass
    return state


def stop_pid(pid_text, sig):
    try:
        pid = int(pid_text)
    except (TypeError, ValueError):
        return
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        return
    deadline = time.time() + 30
    while time.time() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def stop(folder):
    state = read_state(folder)
    stop_pid(state.get("pg_pid"), signal.SIGINT)   # PostgreSQL's fast shutdown
    stop_pid(state.get("my_pid"), signal.SIGTERM)
    shutil.rmtree(folder, ignore_errors=True)


def start(folder):
    if os.path.exists(folder):
        stop(folder)
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    state = {}
    start_postgres(folder, state)
    start_mariadb(folder, state)
    with open(os.path.join(folder, "servers.txt"), "w") as f:
        for key, value in state.items():
            f.write("%s=%s\n" % (key, value))
    print(" ".join("%s=%s" % item for item in sorted(state.items())))
    if os.environ.get("CI") == "true" and (state.get("pg") != "ok" or state.get("my") != "ok"):
        return 1
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[2]
    if sys.argv[1] == "start":
        return start(folder)
    stop(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
