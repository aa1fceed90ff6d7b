#!/bin/bash
# One slice of 1 … N per task of the array: N = 10^8 in 10 slices, each task writing the summary
# of its slice, with its bounds, to slice-<task>.json in the folder of the submission.
#SBATCH --job-name=scan-slices
#SBATCH --array=0-9
#SBATCH --cpus-per-task=1
#SBATCH --output=scan-%A_%a.log
set -eu
n=${SCAN_N:-100000000}
k=$SLURM_ARRAY_TASK_COUNT i=$SLURM_ARRAY_TASK_ID
a=$((i * n / k + 1)) b=$(((i + 1) * n / k))
# Written aside and renamed, so that a task that fails leaves no slice to combine.
"${MODARITH:-modarith}" scan --summary --json -j "${SLURM_CPUS_PER_TASK:-1}" "$a" "$b" \
  >"slice-$i.json.part"
mv "slice-$i.json.part" "slice-$i.json"
