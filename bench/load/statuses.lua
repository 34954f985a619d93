-- Counts the answers of a wrk run by status and flags any status the mix does
-- not expect. Every thread cycles through the mix's requests; done() sums the
-- threads' counts and prints one machine-readable line:
--   statuses 200=123 403=45 unexpected=0 leaked=0 requests=168
-- Arguments (after --): mix name (results, pictures, refused), port.
local threads = {}
local mixes = {
  results = {
    {path = "/?s=relevancy&p=0&q=quarterly+report"},
    {path = "/?s=size&p=30&q=quarterly+report"},
    {path = "/?s=date&p=0&q=zanzibar+lighthouse"},
    {path = "/?s=filename&p=0&q=no+such+words"},
  },
  pictures = {
    {path = "/images/logo.gif"},
    {path = "/images/top-selected-bg.gif"},
    {path = "/images/style.css"},
  },
  refused = {
    {path = "/?s=relevancy&p=0&q=quarterly+report", host = "attacker.example"},
    {path = "/?s=relevancy&p=0&q=quarterly+report&run=/etc/passwd"},
    {path = "/images/..%2fsecret.txt"},
    {path = "/images/%2e%2e/secret.txt"},
  },
}
local allowed = {
  results = {[200] = true},
  pictures = {[200] = true},
  refused = {[200] = true, [403] = true, [500] = true},
}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  mix = args[1] or "results"
  port = args[2] or "4775"
  requests = {}
  for _, r in ipairs(mixes[mix]) do
    local headers = {Host = r.host or ("127.0.0.1:" .. port)}
    table.insert(requests, wrk.format("GET", r.path, headers))
  end
  counts = {}
  unexpected = 0
  leaked = 0
  next_request = 0
  ok = allowed[mix]
end

function request()
  next_request = next_request % #requests + 1
  return requests[next_request]
end

function response(status, headers, body)
  counts[status] = (counts[status] or 0) + 1
  if not ok[status] then
    unexpected = unexpected + 1
  end
  if body and string.find(body, "secret-beside-the-images", 1, true) then
    leaked = leaked + 1
  end
end

function done(summary, latency, requests)
  local total = {}
  local bad, leaks, n = 0, 0, 0
  for _, thread in ipairs(threads) do
    local c = thread:get("counts")
    for status, count in pairs(c) do
      total[status] = (total[status] or 0) + count
      n = n + count
    end
    bad = bad + thread:get("unexpected")
    leaks = leaks + thread:get("leaked")
  end
  local parts = {}
  for status, count in pairs(total) do
    table.insert(parts, status .. "=" .. count)
  end
  table.sort(parts)
  io.write(string.format("statuses %s unexpected=%d leaked=%d requests=%d\n",
                         table.concat(parts, " "), bad, leaks, n))
  io.write(string.format("errors connect=%d read=%d write=%d status=%d timeout=%d\n",
                         summary.errors.connect, summary.errors.read, summary.errors.write,
                         summary.errors.status, summary.errors.timeout))
end
