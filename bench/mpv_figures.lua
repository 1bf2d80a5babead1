-- Loaded by bench_window.sh into mpv (--script): prints the figures the
-- benchmark compares, measured the way the player's own figures are
-- (TARSILO_STATS): process start to first picture, key-frame seek to the
-- first frame shown after it.
local seeks = tonumber(os.getenv("BENCH_SEEKS") or "0")
local function since_start_ms()
    local f = io.open("/proc/self/stat")
    local stat = f:read("*a")
    f:close()
    local fields = {}
    for w in stat:sub(stat:find(")", 1, true) + 2):gmatch("%S+") do fields[#fields + 1] = w end
    local u = io.open("/proc/uptime")
    local up = tonumber(u:read("*a"):match("^(%S+)"))
    u:close()
    return (up - tonumber(fields[20]) / 100) * 1000
end

local first_picture, seek_at, done_seeks, times = nil, nil, 0, {}
local function next_seek()
    if done_seeks >= seeks then
        mp.command("quit")
        return
    end
    done_seeks = done_seeks + 1
    local target = 3 + done_seeks * 37 % 50
    seek_at = mp.get_time()
    mp.commandv("seek", tostring(target), "absolute+keyframes")
end

mp.register_event("playback-restart", function()
    if not first_picture then
        first_picture = since_start_ms()
    elseif seek_at then
        times[#times + 1] = (mp.get_time() - seek_at) * 1000
        seek_at = nil
        mp.add_timeout(0.3, next_seek)
    end
end)

-- Drop counts, kept as they change (gone at shutdown).
local drops = {vo = 0, decoder = 0}
mp.observe_property("frame-drop-count", "number", function(_, v) if v then drops.vo = v end end)
mp.observe_property("decoder-frame-drop-count", "number", function(_, v) if v then drops.decoder = v end end)
mp.observe_property("eof-reached", "bool", function(_, eof)
    if eof and seeks > 0 and done_seeks == 0 then
        mp.set_property("pause", "no")
        next_seek()
    end
end)

mp.register_event("shutdown", function()
    table.sort(times)
    local median = #times > 0 and times[math.floor(#times / 2) + 1] or -1
    io.stderr:write(string.format(
        "mpv_figures launch_to_picture_ms=%.0f seek_to_frame_ms=%.0f seeks=%d frames_dropped=%d vo_dropped=%d\n",
        first_picture or -1, median, #times, drops.decoder, drops.vo))
end)
