"""The quote server end to end: hostsim --quote-server started as a child of this test, and the
standard-library client in tickhub_client.py talking to it, as a Python client process would.

Run from the runtime bin folder (hostsim reads ../config/tickhub_server.ini from its working
folder) with KD_HOSTSIM naming the hostsim program.
"""

import csv
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tickhub_client  # noqa: E402

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tickhub_client.py")
REFUSED = {"status": 1, "params": {"error": "not authenticated"}}
TAG = {"status": 0, "params": {"result": {"tag": "ra3", "version": "1.0"}}}
LISTENING = "quote server listening on 127.0.0.1:"


def installed_hostsim(tree):
    """hostsim in the tree's bin folder, whose installation it then runs in (hostsim works in its own
    program's folder): a link of the build's program, or a copy where none can be made, beside links
    to everything else of the build's bin folder; the runtime's folders the tree lacks (its samples,
    its Python modules) are links as well, and the tree's own stores start empty."""
    program = os.environ["KD_HOSTSIM"]
    runtime = os.path.dirname(os.path.dirname(program))
    for name in os.listdir(runtime):
        if name in ("bin", "logs", "userdata", "users"):
            os.makedirs(os.path.join(tree, name), exist_ok=True)
        elif not os.path.exists(os.path.join(tree, name)):
            os.symlink(os.path.join(runtime, name), os.path.join(tree, name))
    bin_folder = os.path.join(tree, "bin")
    for name in os.listdir(os.path.dirname(program)):
        source = os.path.join(os.path.dirname(program), name)
        target = os.path.join(bin_folder, name)
        if name != os.path.basename(program):
            os.symlink(source, target)
            continue
        try:
            os.link(source, target)
        except OSError:
            shutil.copy2(source, target)
    return os.path.join(bin_folder, os.path.basename(program))


class HostedQuoteServer:
    """hostsim --quote-server as a direct child of this process: the build's, or another program."""

    def __init__(self, program=None, cwd=None):
        self.process = subprocess.Popen([program or os.environ["KD_HOSTSIM"], "--quote-server"], cwd=cwd, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.output = ""
        for line in self.process.stdout:
            self.output += line
            if line.startswith(LISTENING):
                self.port = int(line[len(LISTENING):])
                return
        self.process.wait(timeout=60)
        raise AssertionError("hostsim did not start the quote server:\n" + self.output)

    def stop(self):
        """Closes hostsim's input; its exit status and everything it printed."""
        self.process.stdin.close()
        self.output += self.process.stdout.read()
        self.process.stdout.close()
        return self.process.wait(timeout=60), self.output


class OwnTreeTestCase(unittest.TestCase):
    """hostsim --quote-server in an installation tree of its own (a copy of the runtime tree's config
    and datadir, so the files the server writes stay there) and a client logged in to it."""

    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="kd_tickhub_tree_")
        runtime = os.path.join(os.getcwd(), "..")
        os.makedirs(os.path.join(self.tree, "logs"))
        for folder in ("config", "datadir"):
            shutil.copytree(os.path.join(runtime, folder), os.path.join(self.tree, folder))
        self.server = HostedQuoteServer(installed_hostsim(self.tree), cwd=os.path.join(self.tree, "bin"))
        self.client = tickhub_client.QuoteClient("127.0.0.1", self.server.port)
        self.assertEqual(self.client.call("authPid", {"pid": os.getpid()})["params"], {"success": True})

    def tearDown(self):
        self.client.close()
        status, output = self.server.stop()
        shutil.rmtree(self.tree, ignore_errors=True)
        self.assertEqual(status, 0, output)


def sample_realtime_rows(file_name):
    """The realtime rows of a sample series file of the runtime tree, in file order."""
    with open(os.path.join(os.getcwd(), "..", "samples", file_name), newline="") as sample:
        return [row for row in csv.DictReader(sample) if row["realtime"] == "1"]


def sample_rows(file_name):
    """Every row of a sample series file of the runtime tree, in file order."""
    with open(os.path.join(os.getcwd(), "..", "samples", file_name), newline="") as sample:
        return list(csv.DictReader(sample))


def decoded_bars(result):
    """The bars of a K-line requestFromCache result, decoded by the codec's reader in
    tickhub_kline_print: (time, open, high, low, close, volume) each."""
    with tempfile.NamedTemporaryFile(suffix=".bson", delete=False) as document:
        document.write(tickhub_client.encode_document(result))
    try:
        run = subprocess.run([os.environ["KD_KLINE_PRINT"], document.name], capture_output=True, text=True,
                             timeout=60)
    finally:
        os.unlink(document.name)
    if run.returncode != 0:
        raise AssertionError("tickhub_kline_print failed: " + run.stderr)
    bars = []
    for line in run.stdout.splitlines():
        time, open_, high, low, close, volume = line.split(",")
        bars.append((int(time), float(open_), float(high), float(low), float(close), int(volume)))
    return bars


def sample_time_ms(text):
    """A sample file's time text (YYYYMMDD or YYYYMMDD hhmmss, UTC+8) in epoch milliseconds."""
    form = "%Y%m%d %H%M%S" if " " in text else "%Y%m%d"
    local = datetime.datetime.strptime(text, form).replace(tzinfo=datetime.timezone(datetime.timedelta(hours=8)))
    return int(local.timestamp() * 1000)


def next_push_of(client, method):
    """The next push of the method, skipping others; fails when none comes."""
    while True:
        push = client.next_push()
        if push is None:
            raise AssertionError("no %s push arrived" % method)
        if push["method"] == method:
            return push


def login_from_child(port, claim, via_child=False):
    """The login report of a child of this process (with via_child, of a grandchild)."""
    command = [sys.executable, CLIENT, "login", str(port), claim] + (["--child"] if via_child else [])
    run = subprocess.run(command, capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise AssertionError("the login client failed: " + run.stdout + run.stderr)
    return json.loads(run.stdout)


class QuoteServerEndToEnd(unittest.TestCase):
    def test_the_parent_logs_in_with_its_own_pid_and_others_only_as_themselves(self):
        server = HostedQuoteServer()
        try:
            with tickhub_client.QuoteClient("127.0.0.1", server.port) as client:
                self.assertEqual(client.call("getTag"), REFUSED)
                # This process is hostsim's parent.
                login = client.call("authPid", {"pid": os.getpid()})
                self.assertEqual(login, {"status": 0, "params": {"success": True}})
                tag = client.call("getTag")
                self.assertEqual(tag, TAG)
                self.assertEqual(list(tag["params"]["result"]), ["tag", "version"])
                self.assertEqual(client.call("getAppBinDir"), {"status": 0, "params": {"result": os.getcwd()}})
            # A sibling of hostsim passes as itself; a grandchild of this process fails, whether it
            # claims this process's pid (hostsim's parent) or its own.
            sibling = login_from_child(server.port, "self")
            self.assertEqual((sibling["success"], sibling["tag"]), (True, TAG))
            for claim in (str(os.getpid()), "self"):
                with self.subTest(grandchild_claims=claim):
                    grandchild = login_from_child(server.port, claim, via_child=True)
                    self.assertEqual((grandchild["success"], grandchild["tag"]), (False, REFUSED))
        finally:
            status, output = server.stop()
        self.assertEqual(status, 0, output)
        self.assertIn("hostsim: the quote server stopped", output)

    def test_subscriptions_push_the_sample_bars_and_the_whole_market_ticks(self):
        server = HostedQuoteServer()
        try:
            with tickhub_client.QuoteClient("127.0.0.1", server.port) as client:
                self.assertEqual(client.call("authPid", {"pid": os.getpid()})["params"], {"success": True})
                reply = client.call("subscribeQuote", {"meta": {"stockCode": "600000.SH", "period": "1d"},
                                                       "region": {}, "count": 10})
                self.assertEqual((reply["status"], reply["params"]["seq"]), (0, 1), reply)
                # The history (back type 0) is not pushed: the first push holds the first realtime bar.
                first_bar = sample_realtime_rows("600000.SH_3001_86400000.csv")[0]
                params = next_push_of(client, "pushQuote")["params"]
                self.assertEqual({key: params[key] for key in ("seq", "dataBackType", "metaId", "period")},
                                 {"seq": 1, "dataBackType": 2, "metaId": 3001, "period": 86400000})
                self.assertEqual(list(params["quoteData"]), ["600000.SH"])
                [bar] = params["quoteData"]["600000.SH"]
                self.assertEqual((bar["time"], bar["close"], bar["volume"]),
                                 (sample_time_ms(first_bar["time"]), float(first_bar["close"]), int(first_bar["volume"])))

                whole = client.call("subscribeWholeQuote", {"codes": ["SH"]})
                self.assertEqual((whole["status"], whole["params"]["seq"]), (0, 2), whole)
                while True:
                    params = next_push_of(client, "pushWholeQuote")["params"]
                    if params["seq"] == 2:
                        break
                first_tick = sample_realtime_rows("600000.SH_3000_0.csv")[0]
                self.assertEqual(list(params["datas"]), ["600000.SH"])
                tick = params["datas"]["600000.SH"]
                self.assertEqual((tick["time"], tick["lastPrice"]),
                                 (sample_time_ms(first_tick["time"]), float(first_tick["lastPrice"])))
                self.assertEqual(client.call("getAllSubscribeQuote")["params"]["result"], [1, 2])
                for seq in (1, 2):
                    self.assertEqual(client.call("unsubscribeQuote", {"seq": tickhub_client.Int64(seq)})["status"], 0)
                self.assertEqual(client.call("getAllSubscribeQuote")["params"]["result"], [])
        finally:
            status, output = server.stop()
        self.assertEqual(status, 0, output)

    def test_the_cached_daily_series_decodes_to_every_bar_of_the_sample_file(self):
        server = HostedQuoteServer()
        try:
            with tickhub_client.QuoteClient("127.0.0.1", server.port) as client:
                self.assertEqual(client.call("authPid", {"pid": os.getpid()})["params"], {"success": True})
                reply = client.call("subscribeQuote", {"meta": {"stockCode": "600000.SH", "period": "1d"},
                                                       "region": {}, "count": 10})
                self.assertEqual(reply["status"], 0, reply)
                self.assertEqual(next_push_of(client, "pushQuote")["params"]["metaId"], 3001)
                reply = client.call("requestFromCache", {
                    "stockCode": "600000.SH", "period": tickhub_client.Int64(86400000), "metaID": 3001,
                    "startTime": tickhub_client.Int64(0), "endTime": tickhub_client.Int64(2**63 - 1),
                    "count": 2**31 - 1, "drType": 0, "method": 0})
        finally:
            status, output = server.stop()
        self.assertEqual(status, 0, output)
        self.assertEqual(reply["status"], 0, reply)
        self.assertEqual(reply["params"]["priceTick"], 0.0)
        result = reply["params"]["result"]
        self.assertEqual((list(result)[-2:], result["PT"], result["CP"]), (["PT", "CP"], 0.01, 5))
        rows = sample_rows("600000.SH_3001_86400000.csv")
        bars = decoded_bars(result)
        self.assertEqual(len(bars), len(rows))
        for bar, row in zip(bars, rows):
            with self.subTest(time=row["time"]):
                self.assertEqual((bar[0], bar[5]), (sample_time_ms(row["time"]), int(row["volume"])))
                for price, key in zip(bar[1:5], ("open", "high", "low", "close")):
                    self.assertAlmostEqual(price, float(row[key]), places=6, msg=key)

    def test_a_request_beyond_the_frame_limit_closes_only_its_own_connection(self):
        server = HostedQuoteServer()
        try:
            with tickhub_client.QuoteClient("127.0.0.1", server.port) as client:
                with self.assertRaises((tickhub_client.ClientError, OSError)):
                    client.call("checkVersion", {"version": "x" * (2 << 20)})
            with tickhub_client.QuoteClient("127.0.0.1", server.port) as client:
                self.assertEqual(client.call("getTag"), REFUSED)
        finally:
            status, output = server.stop()
        self.assertEqual(status, 0, output)

    def test_with_the_login_switched_off_every_process_is_served(self):
        tree = tempfile.mkdtemp(prefix="kd_tickhub_")
        try:
            os.makedirs(os.path.join(tree, "logs"))
            shutil.copytree(os.path.join(os.getcwd(), "..", "config"), os.path.join(tree, "config"))
            with open(os.path.join(tree, "config", "tickhub_server.ini"), "w") as settings:
                settings.write("[rpc]\nauth=0\nport=0\n")
            server = HostedQuoteServer(installed_hostsim(tree), cwd=os.path.join(tree, "bin"))
            try:
                with tickhub_client.QuoteClient("127.0.0.1", server.port) as client:
                    self.assertEqual(client.call("getTag"), TAG)
                grandchild = login_from_child(server.port, str(os.getpid()), via_child=True)
                self.assertEqual((grandchild["success"], grandchild["tag"]), (True, TAG))
            finally:
                status, output = server.stop()
            self.assertEqual(status, 0, output)
            self.assertIn("login by process id is off", output)
        finally:
            shutil.rmtree(tree, ignore_errors=True)

    def test_with_the_log_folder_full_the_server_serves_and_says_so_once(self):
        tree = tempfile.mkdtemp(prefix="kd_tickhub_full_logs_")
        try:
            os.makedirs(os.path.join(tree, "logs"))
            # Every write to the log file fails with "no space left on device".
            os.symlink("/dev/full", os.path.join(tree, "logs", "terminal.log"))
            for folder in ("config", "datadir"):
                shutil.copytree(os.path.join(os.getcwd(), "..", folder), os.path.join(tree, folder))
            server = HostedQuoteServer(installed_hostsim(tree), cwd=os.path.join(tree, "bin"))
            try:
                with tickhub_client.QuoteClient("127.0.0.1", server.port) as client:
                    self.assertEqual(client.call("authPid", {"pid": os.getpid()})["params"], {"success": True})
                    self.assertEqual(client.call("getTag"), TAG)
            finally:
                status, output = server.stop()
            self.assertEqual(status, 0, output)
            self.assertIn("hostsim: the quote server stopped", output)
            self.assertEqual(output.count("log lines are being dropped"), 1, output)
        finally:
            shutil.rmtree(tree, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
