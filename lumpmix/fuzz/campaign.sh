#!/usr/bin/env bash
# A longer fuzzing campaign over lumpmix's targets; see scripts/fuzz-campaign.sh.
# Usage: lumpmix/fuzz/campaign.sh [seconds per target] [parallel runs] [name pattern]
exec "$(dirname "$0")/../../scripts/fuzz-campaign.sh" lumpmix "$@"
