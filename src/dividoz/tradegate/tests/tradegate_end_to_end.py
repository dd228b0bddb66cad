"""End to end: the tradegate program in a temporary copy of the runtime tree, served by the demo
broker module, driven by the standard-library RPC client of the quote server's tests (a minimal
BSON and the frames of platform/net/include/net/WireFormat.h), which speaks the same wire format.

Usage: tradegate_end_to_end.py <build runtime folder>
"""
import configparser
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tickyard", "tickhub_server", "tests", "python"))
import tickhub_client  # noqa: E402
from tickhub_client import Int64  # noqa: E402

ACCOUNT = "100001"  # the demo account of runtime/config/config.lua
PASSWORD = "demo-100001"
ACCOUNT_KEY = "2____7____9999____0____"  # the account id follows
# Long enough that an order is still working when its cancel comes.
FILL_DELAY_MS = 3000


class Client:
    """A gateway client: each call sends its record as "req"."""

    def __init__(self, port):
        self.connection = tickhub_client.QuoteClient("127.0.0.1", port)

    def call(self, method, request):
        return self.connection.call(method, {"req": request})

    def wait_push(self):
        push = self.connection.next_push()
        if push is None:
            raise AssertionError("no push arrived")
        return push


def order(account, volume, price=10.0):
    return {"m_strAccountKey": ACCOUNT_KEY + account, "m_nMarket": 3,
            "m_strInstrumentID": "rb2410", "m_nOffsetFlag": 48, "m_nOrderPriceType": 50,
            "m_nVolume": Int64(volume), "m_dPrice": price,
            "m_orderRef": {"_typeId": 20201, "m_nOrderRef": Int64(7)},
            "m_orderDirection": {"_typeId": 20202, "m_nDirection": 48, "m_nHedgeFlag": 49}}


def query(client, kind):
    return client.call("queryData", {"m_nDataType": kind, "account": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
                                                                      "m_strAccountID": ACCOUNT}})


def slow_fills(tree):
    config = os.path.join(tree, "config", "config.lua")
    with open(config, encoding="utf-8") as file:
        text = file.read()
    check('{"fill_delay_ms", 200}' in text, "the demo broker's fill delay is in " + config)
    # The copy's file may be a link into the build tree: replace it, never write through it.
    os.remove(config)
    with open(config, "w", encoding="utf-8") as file:
        file.write(text.replace('{"fill_delay_ms", 200}', '{"fill_delay_ms", %d}' % FILL_DELAY_MS))


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def listen_port(tree, section="tradegate"):
    ini = os.path.join(tree, "config", "broker.ini")
    for _ in range(400):
        settings = configparser.ConfigParser(inline_comment_prefixes=(";",))
        settings.read(ini)
        port = settings.getint(section, "port", fallback=0)
        if port:
            return port
        time.sleep(0.05)
    raise AssertionError("no [%s] port was written into %s" % (section, ini))


def fill_log_folder(tree, program):
    """Makes every write to the program's log files fail with "no space left on device": they are
    links to /dev/full. Returns a prepare step for run_in_copy."""
    logs = os.path.join(tree, "logs")
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)
    for name in ("terminal.log", program + ".log"):
        os.symlink("/dev/full", os.path.join(logs, name))


DROPPING = "log lines are being dropped"


def run_in_copy(runtime, program, drive, prepare=None, full_logs=False, stop_signal=signal.SIGTERM):
    """Runs bin/<program> from a temporary copy of the runtime tree (prepare(tree) may change the copy
    first), lets drive(tree) talk to it, then stop_signal (SIGTERM or SIGINT) must end it with 0. With
    full_logs its log files cannot be written: it must run as well and say so once on standard error."""
    work = tempfile.mkdtemp(prefix=program + "_e2e_")
    tree = os.path.join(work, "runtime")
    shutil.copytree(runtime, tree, symlinks=True)
    if prepare:
        prepare(tree)
    if full_logs:
        fill_log_folder(tree, program)
    errors_path = os.path.join(work, "stderr.txt")
    with open(errors_path, "w") as errors:
        process = subprocess.Popen([os.path.join(tree, "bin", program)], cwd=os.path.join(tree, "bin"),
                                   stderr=errors)
        try:
            drive(tree)
        finally:
            process.send_signal(stop_signal)
            code = process.wait(timeout=30)
    with open(errors_path, errors="replace") as errors:
        written = errors.read()
    sys.stderr.write(written)
    check(code == 0, "%s ended with %r after %s" % (program, code, signal.Signals(stop_signal).name))
    check(written.count(DROPPING) == (1 if full_logs else 0),
          "%s says %r %s on standard error:\n%s" % (program, DROPPING, "once" if full_logs else "never", written))
    shutil.rmtree(work)
    print("%s end to end%s: ok" % (program, " with its log folder full" if full_logs else ""))


def login(client):
    answer = client.call("login", {"m_nPlatformID": 7, "m_strBrokerID": "9999", "m_strAccountID": ACCOUNT,
                                   "m_strPassword": PASSWORD})
    check(answer["status"] == 0 and answer["params"]["success"], "demo login: %r" % answer)


def login_and_order(tree):
    client = Client(listen_port(tree))
    login(client)
    accepted = client.call("orderV2", order(ACCOUNT, 1))
    check(accepted["status"] == 0 and accepted["params"]["OrderSysID"], "order within funds: %r" % accepted)


def drive(tree):
    client = Client(listen_port(tree))
    login(client)

    accepted = client.call("orderV2", order(ACCOUNT, 1))
    check(accepted["status"] == 0 and accepted["params"]["OrderSysID"], "order within funds: %r" % accepted)
    working = client.call("orderV2", order(ACCOUNT, 2))["params"]["OrderSysID"]
    cancelled = client.call("cancelV2", {"m_strAccountKey": ACCOUNT_KEY + ACCOUNT, "m_nMarket": 3,
                                         "m_nOrderRef": Int64(7), "m_strOrderSysID": working})
    check(cancelled["status"] == 0 and cancelled["params"]["OrderSysID"] == working,
          "cancel of a working order: %r" % cancelled)
    fill = client.wait_push()
    check(fill["method"] == "onDeal" and fill["params"]["OrderSysID"] == accepted["params"]["OrderSysID"]
          and fill["params"]["TradeVolume"] == 1, "fill push of the order not cancelled: %r" % fill)

    orders = query(client, 16282)
    check(orders["status"] == 0 and [(o["OrderSysID"], o["Status"]) for o in orders["params"]["content"]]
          == [(accepted["params"]["OrderSysID"], "filled"), (working, "cancelled")], "order query: %r" % orders)
    positions = query(client, 16281)
    check(positions["status"] == 0 and {p["InstrumentID"]: p["Volume"] for p in positions["params"]["content"]}
          == {"rb2410": 11}, "position query after the fill: %r" % positions)

    beyond = client.call("orderV2", order(ACCOUNT, 10 ** 9))
    check(beyond["status"] == 1 and beyond["params"]["error"] == "not enough funds",
          "order beyond funds: %r" % beyond)

    stranger = client.call("orderV2", order("100002", 1))
    check(stranger["status"] == 0 and stranger["params"]["error"]["ErrorID"] == 10004,
          "order of an account not logged in here: %r" % stranger)
    other = Client(listen_port(tree))
    check(other.call("orderV2", order(ACCOUNT, 1))["params"]["error"]["ErrorID"] == 10004,
          "another connection may not trade the logged-in account")


def main(runtime):
    run_in_copy(runtime, "tradegate", drive, slow_fills)
    run_in_copy(runtime, "tradegate", login_and_order, full_logs=True, stop_signal=signal.SIGINT)


if __name__ == "__main__":
    main(sys.argv[1])
