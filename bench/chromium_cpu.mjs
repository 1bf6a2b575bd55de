// The CPU that chromium's processes use, read from /proc: bench/web_figures.mjs
// and bench/web_crt.mjs measure the page with it.
import { readdirSync, readFileSync } from 'node:fs';

// CPU time (user + system) of a process and all its descendants, in seconds.
export function treeCpu(rootPid) {
  const ticks = Number(process.env.CLK_TCK || 100);
  const parent = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, time] of cpu) {
    for (let p = pid; p > 1; p = parent.get(p)) {
      if (p === rootPid) {
        total += time;
        break;
      }
      if (!parent.has(p)) break;
    }
  }
  return total;
}

// The browser process: the one started with this profile folder.
export function browserPid(profile) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmd = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (cmd.some((a) => a === `--user-data-dir=${profile}`) && !cmd.some((a) => a.startsWith('--type='))) {
        return Number(entry);
      }
    } catch {
      // gone meanwhile
    }
  }
  throw new Error('chromium\'s process not found');
}
