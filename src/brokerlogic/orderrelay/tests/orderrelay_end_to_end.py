"""End to end: the orderrelay program in a temporary copy of the runtime tree, served by the demo
broker module, driven by the gateway's standard-library client. The copy's MarketTime.lua answers
what luaScripts/status.json holds, so the test changes the markets' status through that file.

Usage: orderrelay_end_to_end.py <build runtime folder>
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "dividoz", "tradegate", "tests"))
from tradegate_end_to_end import ACCOUNT, PASSWORD, check, listen_port, run_in_copy  # noqa: E402
import tickhub_client  # noqa: E402  (on the path through tradegate_end_to_end)
from tickhub_client import Int64  # noqa: E402

MARKET_TIME = """
function getStatus(time)
  local file = io.open("../luaScripts/status.json")
  if file == nil then return "" end
  local text = file:read("*a")
  file:close()
  return text
end
"""


class Relay:
    """A relay client: each call is "future_trade" with the function and its record."""

    def __init__(self, port):
        self.connection = tickhub_client.QuoteClient("127.0.0.1", port)

    def trade(self, function, record):
        return self.connection.call("future_trade", {"function": function, "param": {"req": record}})

    def wait_push(self, method):
        deadline = time.time() + 20
        while time.time() < deadline:
            push = self.connection.next_push(timeout=max(0.1, deadline - time.time()))
            if push is not None and push["method"] == method:
                return push
        raise AssertionError("no %s push arrived" % method)


def account(account_id):
    return {"PlatformID": 7, "BrokerID": "9999", "AccountID": account_id}


def write_status(tree, text):
    path = os.path.join(tree, "luaScripts", "status.json")
    with open(path + ".new", "w") as out:
        out.write(text)
    os.replace(path + ".new", path)


def prepare(tree):
    with open(os.path.join(tree, "luaScripts", "MarketTime.lua"), "w") as script:
        script.write(MARKET_TIME)
    write_status(tree, '{"SH": 2, "SZ": 2, "SHFE": 6}')


def login(client):
    answer = client.trade("login", {"platformId": 7, "brokerId": "9999", "userName": ACCOUNT,
                                    "password": PASSWORD})
    check(answer["status"] == 0 and answer["params"]["success"], "demo login: %r" % answer)


def login_only(tree):
    login(Relay(listen_port(tree, "broker")))


def drive(tree):
    port = listen_port(tree, "broker")
    client = Relay(port)
    login(client)

    order = dict(account(ACCOUNT), InstrumentID="rb2410", ExchangeID="SHFE", Direction=48, Price=10.0,
                 Volume=Int64(1), OrderRef="1")
    accepted = client.trade("order", order)
    check(accepted["status"] == 0 and accepted["params"]["OrderSysID"], "order: %r" % accepted)
    fill = client.wait_push("onDeal")
    check(fill["params"]["OrderSysID"] == accepted["params"]["OrderSysID"]
          and fill["params"]["TradeVolume"] == 1, "fill push: %r" % fill)

    status = client.trade("queryExchangeStatus", account(""))
    check(status["status"] == 0 and status["params"]["content"] == [
        {"m_strExchangeId": "SH", "m_nInstrumentStatus": 2, "m_strEnterTime": ""},
        {"m_strExchangeId": "SZ", "m_nInstrumentStatus": 2, "m_strEnterTime": ""},
        {"m_strExchangeId": "SHFE", "m_nInstrumentStatus": 6, "m_strEnterTime": ""}],
        "status answer: %r" % status)

    write_status(tree, '{"SH": 3, "SZ": 2, "SHFE": 6}')
    pushed = client.wait_push("pushData")
    check(pushed["params"] == {"data": {"push_type": 3, "ExchangeID": "SH", "InstrumentStatus": 3}},
          "status push: %r" % pushed)

    other = Relay(port)
    refused = other.trade("order", order)
    check(refused["status"] == 1 and refused["params"] == {
        "success": False, "error": "error occurred, 模块未授权 平台号 7 经纪商编号 9999"},
        "another connection may not trade the logged-in account: %r" % refused)
    check(listen_port(tree, "broker") == port, "broker.ini keeps the bound port")


def main(runtime):
    run_in_copy(runtime, "orderrelay", drive, prepare)
    run_in_copy(runtime, "orderrelay", login_only, prepare, full_logs=True, stop_signal=signal.SIGINT)


if __name__ == "__main__":
    main(sys.argv[1])
