#!/bin/bash
# The README's array-job recipe on a real one-node Slurm started here: munged, slurmctld and
# slurmd in a temporary folder, the array job of doc/slurm/scan-array.sbatch, the dependent
# combining job of doc/slurm/combine.sbatch, and its result beside one scan --summary over the
# whole range. Skipped (status 77) where the daemons cannot start, saying why.
# Usage: slurm_test.sh MODARITH SOURCE_DIR [N]   (N: the range 1 … N, 10^8 by default)
set -u
modarith=$(realpath "$1") source_dir=$(realpath "$2") n=${3:-100000000}
skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do
    [[ -f $log ]] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  exit 1
}

[[ $(id -u) == 0 ]] || skip "the Slurm daemons run as root here, and this is not root"
for tool in munged slurmctld slurmd sbatch sinfo squeue sacct scontrol flock; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install slurm-wlm munge)"
done
# One instance at a time (another build's run of it would start a second Slurm); the daemons
# do not inherit the lock.
exec 9>/tmp/modarith-slurm-test.lock
flock -n 9 || skip "another run of this test holds /tmp/modarith-slurm-test.lock"

work=$(mktemp -d /tmp/modarith-slurm.XXXXXX)
chmod 700 "$work"
pids=()
cleanup() {
  # Exactly the daemons started here, by their pids.
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

host=$(hostname -s)
cpus=$(nproc)
# Ports of their own, so that a Slurm already on the machine is left alone.
port=$((20000 + RANDOM % 20000))
mkdir -p "$work/state" "$work/spool" "$work/munge" "$work/jobs"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
munged -F --force --key-file="$work/munge/munge.key" --socket="$socket" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed" \
  --log-file="$work/munged.log" 2>/dev/null 9>&- &
pids+=($!)
for _ in $(seq 50); do
  [[ -S $socket ]] && break
  sleep 0.1
done
[[ -S $socket ]] || skip "munged did not start: $(tail -n 3 "$work/munged.log" 2>/dev/null)"

cat >"$work/slurm.conf" <<EOF
ClusterName=modarith
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 9>&- &
pids+=($!)
slurmd -D -N "$host" -f "$SLURM_CONF" >>"$work/slurmd.log" 2>&1 9>&- &
pids+=($!)

# The node idle: both daemons up and talking.
idle=""
for _ in $(seq 60); do
  idle=$(sinfo -h -N -o %t 2>/dev/null)
  [[ $idle == idle ]] && break
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || skip "a Slurm daemon did not start: $(tail -n 3 "$work"/slurm*.log)"
  done
  sleep 0.5
done
[[ $idle == idle ]] || skip "the node is not idle after 30 s (sinfo: ${idle:-nothing})"

# The recipe, as the README gives it, from the folder of the slices.
cd "$work/jobs" || fail "no folder for the jobs"
export MODARITH=$modarith SCAN_N=$n
array=$(sbatch --parsable "$source_dir/doc/slurm/scan-array.sbatch") || fail "sbatch of the array"
array=${array%%;*}
final=$(sbatch --parsable --dependency=afterok:"$array" "$source_dir/doc/slurm/combine.sbatch") ||
  fail "sbatch of the combining job"
final=${final%%;*}

# Until neither job is known to the queue, at most five minutes.
for _ in $(seq 600); do
  queue=$(squeue -h -o "%i %r" -j "$array,$final" 2>/dev/null)
  [[ -z $queue ]] && break
  [[ $queue == *DependencyNeverSatisfied* ]] &&
    fail "a slice failed, the combining job will never run: $(cat scan-*.log)"
  sleep 0.5
done
[[ -z $(squeue -h -j "$array,$final" 2>/dev/null) ]] && sleep 0.5
state=$(scontrol show job "$final" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')
[[ $state == COMPLETED ]] || fail "the combining job ended ${state:-unknown}"

slices=$(ls slice-*.json 2>/dev/null | wc -l)
[[ $slices == 10 ]] || fail "$slices slices written, not 10"
expected="10 tranches réunies, sans trou ni chevauchement :
$("$modarith" scan --summary 1 "$n")"
[[ $(cat combine.out) == "$expected" ]] ||
  fail "the combined summary:
$(cat combine.out)
one scan --summary 1 $n:
$expected"
quiet=$("$modarith" combine -q slice-*.json)
[[ $quiet == $("$modarith" scan --summary -q 1 "$n") ]] || fail "combine -q gave $quiet"
echo "1 … $n in 10 slices on $host ($cpus CPUs), combined: $quiet"
