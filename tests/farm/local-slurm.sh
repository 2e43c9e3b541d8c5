#!/bin/bash
# A one-machine Slurm for the farm's tests and measurements, started as root
# without systemd and stopped by process id: munged as the munge user on a
# socket and key of its own, then slurmctld and slurmd, with every state,
# spool, pid and log file under one folder and ports nothing else listens on.
#
#   local-slurm.sh start DIR   writes DIR/slurm.conf, starts the daemons and
#                              waits for the node to be idle; prints the
#                              conf's path (for SLURM_CONF) on success
#   local-slurm.sh stop DIR    cancels what is left and stops the daemons
set -u

usage() {
  echo "usage: local-slurm.sh start|stop DIR" >&2
  exit 64
}
[[ $# -eq 2 ]] || usage
action=$1
dir=$2
[[ $dir == /* ]] || dir=$PWD/$dir

conf=$dir/slurm.conf
run=$dir/run
munge_dir=$dir/munge

say() { echo "local-slurm: $*" >&2; }

# Ends a process by its id: TERM, then KILL if it lingers.
stop_pid() {
  local pid=$1 what=$2 waited
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  kill -0 "$pid" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null
  for ((waited = 0; waited < 50; waited++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  say "$what ($pid) did not stop; killing it"
  kill -9 "$pid" 2>/dev/null
}

pid_in() { [[ -s $1 ]] && cat "$1"; }

stop() {
  if [[ -f $conf && -s $run/slurmctld.pid ]]; then
    SLURM_CONF=$conf scancel --quiet --user="$(id -un)" 2>/dev/null
  fi
  stop_pid "$(pid_in "$run/slurmd.pid")" slurmd
  stop_pid "$(pid_in "$run/slurmctld.pid")" slurmctld
  stop_pid "$(pid_in "$munge_dir/munged.pid")" munged
  rm -f "$run/slurmd.pid" "$run/slurmctld.pid" "$munge_dir/munged.pid"
}

# The local ports of every TCP socket, from /proc (no iproute2 needed).
ports_in_use() {
  local table _ local_address
  for table in /proc/net/tcp /proc/net/tcp6; do
    [[ -r $table ]] || continue
    while read -r _ local_address _; do
      [[ $local_address == *:* ]] && echo $((16#${local_address##*:}))
    done < <(tail -n +2 "$table")
  done
}

# A TCP port in 20000-59999 on which nothing listens or talks.
free_port() {
  local taken port tries
  taken=$(ports_in_use | sort -u)
  for ((tries = 0; tries < 200; tries++)); do
    port=$((20000 + RANDOM % 40000))
    if ! grep -qx "$port" <<<"$taken" && [[ $port != "${1:-}" ]]; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

start() {
  if [[ $(id -u) -ne 0 ]]; then
    say "starting Slurm needs root (munged runs as munge, slurmctld as slurm)"
    return 2
  fi
  local tool
  for tool in munged mungekey slurmctld slurmd sbatch sinfo runuser hostname; do
    command -v "$tool" >/dev/null || {
      say "$tool is missing (packages slurmctld slurmd slurm-client munge)"
      return 2
    }
  done
  id munge >/dev/null 2>&1 && id slurm >/dev/null 2>&1 || {
    say "the munge and slurm users are missing"
    return 2
  }
  stop
  rm -rf "$dir/state" "$dir/spool" "$dir/log" "$munge_dir" "$run"
  mkdir -p "$dir/state" "$dir/spool" "$dir/log" "$munge_dir" "$run" || return 1
  chown slurm:slurm "$dir/state" && chown munge:munge "$munge_dir" && chmod 755 "$munge_dir"
  touch "$dir/log/slurmctld.log" && chown slurm:slurm "$dir/log/slurmctld.log"

  runuser -u munge -- mungekey --create --keyfile="$munge_dir/munge.key" || return 1
  runuser -u munge -- munged --socket="$munge_dir/munge.socket" \
    --key-file="$munge_dir/munge.key" --pid-file="$munge_dir/munged.pid" \
    --log-file="$munge_dir/munged.log" --seed-file="$munge_dir/munged.seed" || {
    say "munged did not start: $(tail -n 3 "$munge_dir/munged.log" 2>/dev/null)"
    return 1
  }

  local host cpus ctld_port slurmd_port
  host=$(hostname -s)
  cpus=$(nproc)
  ctld_port=$(free_port) && slurmd_port=$(free_port "$ctld_port") || {
    say "no free port found"
    return 1
  }
  cat >"$conf" <<EOF
# One machine, no accounting, no cgroups; written by local-slurm.sh.
ClusterName=solvane-local
SlurmctldHost=$host(127.0.0.1)
SlurmUser=slurm
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge_dir/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$run/slurmctld.pid
SlurmdPidFile=$run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=1000 State=UNKNOWN
PartitionName=farm Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF

  slurmctld -f "$conf" || {
    say "slurmctld did not start: $(tail -n 3 "$dir/log/slurmctld.log")"
    stop
    return 1
  }
  slurmd -f "$conf" -N "$host" || {
    say "slurmd did not start: $(tail -n 3 "$dir/log/slurmd.log" 2>/dev/null)"
    stop
    return 1
  }
  local waited state
  for ((waited = 0; waited < 100; waited++)); do
    state=$(SLURM_CONF=$conf sinfo -h -N -o %T 2>/dev/null)
    if [[ $state == idle ]]; then
      echo "$conf"
      return 0
    fi
    sleep 0.2
  done
  say "the node did not become idle (state: ${state:-none}); see $dir/log"
  stop
  return 1
}

case $action in
start) start ;;
stop) stop ;;
*) usage ;;
esac
