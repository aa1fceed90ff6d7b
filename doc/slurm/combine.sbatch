#!/bin/bash
# The summary of the whole range, from the slices of scan-array.sbatch; submitted with
# --dependency=afterok:<the array job>, it runs once every slice has ended well.
#SBATCH --job-name=scan-combine
#SBATCH --output=combine.out
set -eu
"${MODARITH:-modarith}" combine slice-*.json
