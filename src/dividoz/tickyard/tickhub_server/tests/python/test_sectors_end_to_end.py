"""The quote server's sector data end to end: hostsim --quote-server in an installation tree of its
own (a copy of the runtime tree's config and datadir, so the files the server writes stay there),
with the sample sectors, industries and expired contracts, and the standard-library client.

Run from the runtime bin folder with KD_HOSTSIM naming the hostsim program.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_end_to_end import OwnTreeTestCase  # noqa: E402

HISTORY_SECTORS = {
    "过期中金所合约": ["IF2012.IF"],
    "过期上期所合约": ["ag2012.SF", "cu2012.SF"],
    "过期郑商所合约": ["SR2101.ZF"],
    "过期能源中心合约": ["sc2012.INE"],
}


class SectorDataEndToEnd(OwnTreeTestCase):
    def result(self, method, params=None):
        reply = self.client.call(method, params)
        self.assertEqual(reply["status"], 0, reply)
        return reply["params"]["result"]

    def members(self, sector):
        return self.result("getStockListInSector", {"sectorName": sector, "realtime": 0})

    def test_history_contracts_become_sectors_the_client_finds(self):
        self.assertFalse(set(HISTORY_SECTORS) & set(self.result("getSectorList")))
        self.assertEqual(self.client.call("downHistoryContracts"), {"status": 0, "params": {}})
        names = self.result("getSectorList")
        # The list files first, then the member files of the sector folders.
        self.assertEqual(names[:4], ["沪深A股", "上证A股", "深证A股", "我的自选"])
        self.assertEqual(sorted(names[4:]), sorted(["SH000016", "深市三股"] + list(HISTORY_SECTORS)))
        for sector, contracts in HISTORY_SECTORS.items():
            with self.subTest(sector=sector):
                self.assertEqual(self.members(sector), contracts)

    def test_a_custom_sector_is_read_back_and_deleted(self):
        reply = self.client.call("addSector", {"sectorName": "MySector", "stockList": ["600000.SH", "000001.SZ"],
                                               "opType": 0})
        self.assertEqual(reply, {"status": 0, "params": {}})
        self.assertEqual(self.members("MySector"), ["600000.SH", "000001.SZ"])
        with open(os.path.join(self.tree, "datadir", "Weight", "customSectorWeightData.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "MySector;600000.SH,1;000001.SZ,1;\n我的自选;600000.SH,1;000001.SZ,1;\n")
        self.assertIn("MySector", self.result("getSectorList"))
        refused = self.client.call("addSector", {"sectorName": "A\nB", "stockList": [], "opType": 0})
        self.assertEqual(refused["status"], 1, refused)
        self.assertEqual(self.client.call("addSector", {"sectorName": "MySector", "opType": -1})["status"], 0)
        self.assertEqual(self.members("MySector"), [])

    def test_markets_sectors_indexes_and_industries_of_the_samples(self):
        self.assertEqual(self.members("SH"), ["600000.SH"])
        self.assertEqual(self.members("沪深300成分"), ["600000.SH", "000001.SZ"])
        self.assertEqual(self.members("000300.SH"), ["600000.SH", "000001.SZ"])
        self.assertEqual(self.members("深市三股"), ["000001.SZ", "000002.SZ", "000003.SZ"])
        self.assertEqual(self.members("../datadir/Weight/sectorWeightData.txt"), [])
        self.assertEqual(self.result("getWeightInIndex", {"indexCode": "000300.SH"}),
                         ["000001.SZ", 0.48, "600000.SH", 0.52])
        self.assertEqual(self.result("getWeightInIndex", {"indexCode": "000016.SH"}), ["600000.SH", 1.0])
        self.assertEqual(self.result("getIndustry", {"industryName": "银行"}), ["600000.SH", "000001.SZ"])
        for download in ("downAllSectorData", "downIndexWeight"):
            with self.subTest(download=download):
                self.assertEqual(self.client.call(download), {"status": 0, "params": {}})


if __name__ == "__main__":
    unittest.main()
