#!/usr/bin/env bash
# A longer fuzzing campaign over quandrel's fuzz targets (see scripts/fuzz-campaign.sh).
# Usage: quandrel/fuzz/campaign.sh [seconds per target] [parallel runs] [name pattern]
exec bash "$(dirname "$0")/../../scripts/fuzz-campaign.sh" quandrel "$@"
