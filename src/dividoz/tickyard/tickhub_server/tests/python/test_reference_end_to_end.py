"""The quote server's instrument, ETF and financial data end to end: hostsim --quote-server in an
installation tree of its own with the sample instruments, ETF lists, financial values and
corporate actions, and the standard-library client.

Run from the runtime bin folder with KD_HOSTSIM naming the hostsim program.
"""

import csv
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_end_to_end import OwnTreeTestCase, sample_time_ms  # noqa: E402


def sample_csv(name):
    """The rows of a file of the runtime tree's samples."""
    with open(os.path.join(os.getcwd(), "..", "samples", name), newline="", encoding="utf-8") as sample:
        return list(csv.DictReader(sample))


class ReferenceDataEndToEnd(OwnTreeTestCase):
    def result(self, method, params=None):
        reply = self.client.call(method, params)
        self.assertEqual(reply["status"], 0, reply)
        return reply["params"]["result"]

    def test_the_instrument_document_of_a_sample_stock(self):
        row = next(row for row in sample_csv("instruments/SH.csv") if row["code"] == "600000")
        detail = self.result("getInstrumentDetail", {"stockCode": "600000.SH"})
        self.assertEqual((len(detail), len(detail["ExtendInfo"])), (55, 26))
        self.assertEqual(list(detail)[:3], ["ExchangeID", "InstrumentID", "InstrumentName"])
        self.assertEqual((detail["ExchangeID"], detail["InstrumentID"], detail["InstrumentName"]),
                         ("SH", "600000", row["name"]))
        self.assertEqual(detail["PriceTick"], float(row["priceTick"]))
        self.assertEqual((detail["UpStopPrice"], detail["FloatVolumn"]),
                         (float(row["upStopPrice"]), float(row["floatVolume"])))
        self.assertEqual(detail["VolumeMultiple"], int(row["volumeMultiple"]))
        self.assertEqual(self.result("getInstrumentDetail", {"stockCode": "999999.SH"}), {})

    def test_types_and_main_contracts_of_the_sample_instruments(self):
        self.assertEqual(self.result("getStockType", {"marketCode": "600000.SH"}),
                         {"index": False, "stock": True, "fund": False, "etf": False})
        self.assertEqual(self.result("getStockType", {"marketCode": "600001.SH"}), {})
        self.assertTrue(self.result("isStockType", {"marketCode": "000001.SZ", "tag": 100003}))
        self.assertFalse(self.result("isStockType", {"marketCode": "000001.SZ"}))
        # The samples hold no futures products: a contract is its own main contract.
        self.assertEqual(self.result("getMainContract", {"codeMarket": "IF2603.IF"}), "IF2603")
        self.assertEqual(self.result("getMainContract", {"codeMarket": ".IF"}), "")

    def test_the_sample_etf_lists(self):
        fund = next(row for row in sample_csv("etfs/funds.csv") if row["code"] == "510050")
        etf = self.result("getEtfInfo", {"stockCode": "510050.SH"})
        self.assertEqual(len(etf), 18)
        self.assertEqual((etf["etfCode"], etf["etfExchID"], etf["nav"], etf["creationLimit"]),
                         ("510050", "SH", float(fund["nav"]), int(fund["creationLimit"])))
        self.assertEqual(etf["name"], "")  # the samples list no instrument 510050
        components = [row for row in sample_csv("etfs/components.csv") if row["code"] == "510050"]
        self.assertEqual(list(etf["stocks"]),
                         [row["componentCode"] + "." + row["componentMarket"] for row in components])
        self.assertEqual(etf["stocks"]["600000.SH"]["componentVolume"], int(components[0]["componentVolume"]))
        self.assertEqual(self.result("getEtfInfo", {"stockCode": "159919.SZ"})["stocks"], {})
        self.assertEqual(self.result("getEtfInfo", {"stockCode": "510050.SZ"}), {})
        self.assertEqual(self.result("getChangeBondInfo", {"stockCode": "110059.SH"}), {})

    def test_a_sample_financial_table_and_field_of_600000(self):
        values = [row for row in sample_csv("financial/values.csv") if (row["market"], row["code"]) == ("SH", "600000")]
        income = sorted((row for row in values if row["table"] == "Income"), key=lambda row: row["reportTime"])
        data = self.result("getFinancialData", {
            "stockList": ["600000.SH", "600000"], "tableList": ["Income", "Balance.total_assets"],
            "startDate": "", "endDate": "", "reportType": "report_time"})
        self.assertEqual(list(data), ["600000.SH"])
        self.assertEqual(list(data["600000.SH"]), ["Income", "Balance"])
        self.assertEqual(data["600000.SH"]["Income"], {
            str(number): {"reportTime": float(sample_time_ms(row["reportTime"])),
                          "announceTime": float(sample_time_ms(row["announceTime"])),
                          "net_profit": float(row["value"])}
            for number, row in enumerate(income)})
        assets = sorted((row for row in values if row["table"] == "Balance"), key=lambda row: row["reportTime"])
        self.assertEqual(data["600000.SH"]["Balance"], {
            str(number): {"report_time": sample_time_ms(row["reportTime"]), "total_assets": float(row["value"])}
            for number, row in enumerate(assets)})

        # Only the periods of 2025, by report time.
        raw = self.result("getRawFinancialData", {
            "fieldList": ["Income.net_profit"], "stockList": ["600000.SH"], "startDate": "20250101",
            "endDate": "20251231", "reportType": "report_time"})
        in_2025 = [row for row in income if row["reportTime"].startswith("2025")]
        expected = []
        for row in in_2025:
            expected += [sample_time_ms(row["reportTime"]), float(row["value"])]
        self.assertEqual(raw, ["600000.SH", ["Income.net_profit", expected]])
        refused = self.result("getRawFinancialData", {
            "fieldList": ["net_profit"], "stockList": ["600000.SH"], "startDate": "20250101",
            "endDate": "20251231", "reportType": ""})
        self.assertEqual(refused, [])

    def test_the_sample_corporate_actions_of_600000(self):
        actions = sample_csv("dividends/600000.SH.csv")
        factors = self.result("getDividFactors", {"stockCode": "600000.SH", "startTime": "20250101",
                                                  "endTime": "20251231"})
        self.assertEqual(list(factors), [row["date"] for row in actions])
        first = factors[actions[0]["date"]]
        self.assertEqual(list(first), ["time", "interest", "stockBonus", "stockGift", "allotNum", "allotPrice",
                                       "gugai", "dr"])
        self.assertEqual((first["time"], first["interest"], first["dr"]),
                         (sample_time_ms(actions[0]["date"]), float(actions[0]["interest"]), float(actions[0]["dr"])))
        self.assertEqual(self.result("getDividFactors", {"stockCode": "600000.SH", "startTime": "20251018",
                                                         "endTime": ""}), {})


if __name__ == "__main__":
    unittest.main()
