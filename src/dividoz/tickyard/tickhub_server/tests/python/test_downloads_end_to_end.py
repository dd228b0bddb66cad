"""The quote server's downloads end to end: hostsim --quote-server in an installation tree of its
own, whose data source copies from the samples' remote part into the store under the tree's
data folder, and the standard-library client receiving the job progress.

Run from the runtime bin folder with KD_HOSTSIM naming the hostsim program.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tickhub_client  # noqa: E402
from test_end_to_end import OwnTreeTestCase  # noqa: E402


class DownloadsEndToEnd(OwnTreeTestCase):
    def setUp(self):
        super().setUp()
        self.store = os.path.join(self.tree, "datadir", "history")

    def progress_until_done(self, job_id):
        """The job's progress data, push by push, until "finished" reaches "total"."""
        received = []
        while not received or received[-1]["finished"] < received[-1]["total"]:
            push = self.client.next_push(timeout=20)
            self.assertIsNotNone(push, "no progress after %r" % received)
            self.assertEqual(push["method"], "pushJobProgress", push)
            self.assertEqual(push["params"]["jobID"], job_id)
            received.append(push["params"]["data"])
        return received

    def stored_rows(self, name):
        with open(os.path.join(self.store, name), encoding="utf-8") as f:
            return f.read().splitlines()

    def test_two_remote_series_are_downloaded_into_the_store(self):
        job_id = tickhub_client.Int64(5000000000)
        reply = self.client.call("supplyHistoryData2", {
            "stockList": ["000003.SZ", "000002.SZ"], "period": "1d", "startTime": "20251202",
            "endTime": "20251211", "jobID": job_id, "boParam": {}})
        self.assertEqual(reply, {"status": 0, "params": {"result": True}})
        self.assertEqual(self.progress_until_done(job_id), [
            {"finished": 1, "total": 2, "stockcode": "000003.SZ", "message": "done"},
            {"finished": 2, "total": 2, "stockcode": "000002.SZ", "message": "done"}])
        for code in ("000002.SZ", "000003.SZ"):
            rows = self.stored_rows(code + "_3001_86400000.csv")
            self.assertEqual(rows[0], "time,open,high,low,close,volume,amount,realtime")
            # The eight weekdays of 2 to 11 December.
            self.assertEqual([row.split(",")[0] for row in rows[1:]],
                             ["20251202", "20251203", "20251204", "20251205", "20251208", "20251209", "20251210",
                              "20251211"])

    def test_an_instrument_the_source_lacks_is_reported_and_the_tables_are_stored(self):
        reply = self.client.call("supplyFinanceData", {
            "stockCode": ["600000.SH", "000003.SZ"], "tableList": ["balance", "INCOME"], "jobID": 8})
        self.assertEqual(reply, {"status": 0, "params": {"result": True}})
        self.assertEqual(self.progress_until_done(8), [
            {"finished": 1, "total": 2, "stockcode": "600000.SH", "message": "done"},
            {"finished": 2, "total": 2, "stockcode": "000003.SZ",
             "message": "the source has no financial data of the asked tables"}])
        self.assertEqual(len(self.stored_rows("finance/600000.SH_24501.csv")), 4)
        self.assertEqual(len(self.stored_rows("finance/600000.SH_24502.csv")), 4)


if __name__ == "__main__":
    unittest.main()
