-- Trading status of the markets by time of day, asked once a second by the orderrelay program.
--
-- getStatus(time) gets the time of day (UTC+8) as decimal text hhmmss ("93000" is 09:30:00) and
-- answers one JSON object: each field is a market, its value the market's status number:
--   0 before trading, 1 not trading (a break), 2 continuous trading, 3 call auction (orders
--   taken), 5 call auction (matching), 6 closed.
-- The markets come in a fixed order; the relay compares its lists position by position.
--
-- Keep to Lua that both 5.1 and 5.2 run.

-- Periods [from, to) of one market kind, in time order; a time outside every period is closed.
local stockPeriods = {
  {0, 91500, 0},
  {91500, 92500, 3},
  {92500, 93000, 5},
  {93000, 113000, 2},
  {113000, 130000, 1},
  {130000, 145700, 2},
  {145700, 150000, 3},
}

local commodityPeriods = {
  {0, 85500, 0},
  {85500, 85900, 3},
  {85900, 90000, 5},
  {90000, 101500, 2},
  {101500, 103000, 1},
  {103000, 113000, 2},
  {113000, 133000, 1},
  {133000, 150000, 2},
  {205500, 205900, 3},
  {205900, 210000, 5},
  {210000, 230000, 2},
}

local financialPeriods = {
  {0, 92500, 0},
  {92500, 93000, 3},
  {93000, 113000, 2},
  {113000, 130000, 1},
  {130000, 150000, 2},
}

local markets = {
  {"SH", stockPeriods},
  {"SZ", stockPeriods},
  {"SHFE", commodityPeriods},
  {"DCE", commodityPeriods},
  {"CZCE", commodityPeriods},
  {"INE", commodityPeriods},
  {"GFEX", commodityPeriods},
  {"CFFEX", financialPeriods},
}

local function statusAt(periods, time)
  for _, period in ipairs(periods) do
    if time >= period[1] and time < period[2] then
      return period[3]
    end
  end
  return 6
end

function getStatus(timeText)
  local time = tonumber(timeText) or 0
  local fields = {}
  for _, market in ipairs(markets) do
    fields[#fields + 1] = string.format('"%s": %d', market[1], statusAt(market[2], time))
  end
  return "{" .. table.concat(fields, ", ") .. "}"
end
