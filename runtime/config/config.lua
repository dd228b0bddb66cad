-- Configuration of the broker gateway programs (tradegate and orderrelay).
--
-- Each function below answers INI text, which the program parses itself:
--   getTradeGate()                       RPC engine settings of tradegate
--   getOrderRelay()                      RPC engine settings of orderrelay
--   getBrokerConfig(key)                 loader settings of the broker module for key
--   getBrokerModuleConfig(confFile, key) the broker module's own settings
-- key is "1_" .. platform id .. "_" .. broker id. A key without an entry below answers the empty
-- text, so the programs load no module for it.
--
-- printLog(text) writes an ERROR line to the program's log. It exists only once this file has run,
-- so call it from inside the functions, never at the top level.
--
-- Keep to Lua that both 5.1 and 5.2 run.

-- INI text of a list of sections {name, {{key, value}, ...}}, in the order given.
local function iniText(sections)
  local lines = {}
  for _, section in ipairs(sections) do
    lines[#lines + 1] = "[" .. section[1] .. "]"
    for _, entry in ipairs(section[2]) do
      lines[#lines + 1] = entry[1] .. "=" .. tostring(entry[2])
    end
  end
  return table.concat(lines, "\n") .. "\n"
end

-- [net] of the RPC engine: worker threads, and seconds after which an idle client is dropped.
local engineSettings = {
  {"net", {{"threads", 4}, {"idle_seconds", 300}}},
}

function getTradeGate()
  return iniText(engineSettings)
end

function getOrderRelay()
  return iniText(engineSettings)
end

-- Where the broker module libraries lie, relative to the programs' folder.
local modulePath = "../modules"

-- One entry per (platform, broker) pair.
--   list:       the module's list value; the library name is its part before the first "_",
--               and the whole value names the section that gives the module's settings file
--   confFile:   the module's settings file, answered by getBrokerModuleConfig
--   serverTag:  port of the module's own RPC server on 127.0.0.1; empty for a free port
--   gbk2utf8:   1 when the broker's texts are GBK and are to be converted to UTF-8
--   connection: the module's [connection] settings
local brokers = {
  ["1_7_9999"] = {
    list = "demobroker_futures",
    confFile = "demobroker_futures.ini",
    serverTag = "",
    gbk2utf8 = 0,
    connection = {
      {"front_address", "tcp://127.0.0.1:41205"},
      {"request_timeout_seconds", 10},
    },
    -- The demo broker's own sections: its accounts and how soon its orders fill.
    module = {
      {"demobroker", {{"accounts", "100001"}, {"fill_delay_ms", 200}}},
      {"account_100001", {{"password", "demo-100001"}, {"funds", 1000000}, {"positions", "rb2410:10"}}},
    },
  },
}

function getBrokerConfig(key)
  local broker = brokers[key]
  if broker == nil then
    return ""
  end
  return iniText({
    {"broker", {{"module_path", modulePath}, {"gbk_2_utf8", broker.gbk2utf8}}},
    {"modules", {{"broker_modules_list", broker.list}}},
    {broker.list, {{"conf_file", broker.confFile}}},
    {"server", {{"tag", broker.serverTag}}},
  })
end

function getBrokerModuleConfig(confFile, key)
  local broker = brokers[key]
  if broker == nil or broker.confFile ~= confFile then
    printLog("no module settings " .. tostring(confFile) .. " for " .. tostring(key))
    return ""
  end
  local sections = {
    {"connection", broker.connection},
  }
  for _, section in ipairs(broker.module or {}) do
    sections[#sections + 1] = section
  end
  return iniText(sections)
end
