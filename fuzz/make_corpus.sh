#!/usr/bin/env bash
# Seed corpora of the fuzz targets, from the demo's real files.
# Usage: fuzz/make_corpus.sh DEV_BUILD FUZZ_BUILD OUT_DIR
#   DEV_BUILD holds vorpack and the published demo (demo/published), FUZZ_BUILD fuzz_seeds.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
dev=$1 fuzzbuild=$2 out=$3
demo=$src/content/demo
published=$dev/demo/published
tables=($(sed -n 's/.*"name": *"\([^"]*\)".*/\1/p' "$demo/tables/tables.json"))
rm -rf "$out"
mkdir -p "$out"/{config,frames,manifest,lzma,zip,tables,settings,phone,input,scenario,template,animator,navmesh,pb,audio}

# A first byte, then a file.
picked() { printf "\\x$(printf %02x "$1")"; cat "$2"; }

"$fuzzbuild/fuzz/fuzz_seeds" "$src" "$out"
# The demo's sounds.
cp "$demo"/battle/sounds/*.wav "$out/audio/"
# The remote and built-in manifests as the demo publishes them.
cp "$published/server/fenn/androidxin/Vorlandis_fantiban/version.xml" "$out/manifest/remote.xml"
cp "$published/app/StreamingAssets/version.xml" "$out/manifest/builtin.xml"
# Bundles: the zip ones as they are, the LZMA one as served, the zip ones compressed as well.
mirror=$published/server/fenn/m1
for b in "$mirror"/*; do
  if [ "$(head -c 2 "$b" | od -An -tx1 | tr -d ' ')" = "504b" ]; then cp "$b" "$out/zip/$(basename "$b")"; else cp "$b" "$out/lzma/$(basename "$b")"; fi
done
"$dev/tools/vorpack/vorpack" lzma "$mirror/pb" "$out/lzma/pb.lzma" >/dev/null
# A bundle as Python's zipfile writes one: LZMA entries (method 14) named with Windows separators.
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_LZMA) as z:
    z.writestr("lua\\Main.lua", "print(\"main\")\n" * 8)
    z.writestr("ui\\panel.txt", "panel")' "$out/zip/python_lzma.zip"
# The compiled tables, out of the published "pb" bundle.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$mirror/pb" "$work/pb"
# Tables: the compiled files for the loaders and the codec, the sources for the compiler.
for i in "${!tables[@]}"; do
  name=${tables[$i]}
  picked "$i" "$work/pb/$name.bytes" >"$out/pb/$name"
  [ -f "$demo/tables/$name.json" ] && picked "$i" "$demo/tables/$name.json" >"$out/tables/$name.json"
done
# config_fuzz: selectors 0-6 pick a table loader, 7 the CSV reader.
config_tables=(skill SkillVocation Creature Monster SkillKeyFrames)
for i in "${!config_tables[@]}"; do
  picked "$i" "$work/pb/${config_tables[$i]}.bytes" >"$out/config/${config_tables[$i]}"
done
picked 6 "$work/pb/SkillAttackFrameMap.bytes" >"$out/config/SkillAttackFrameMap"
cp "$src/fuzz/seeds/settings.json" "$out/settings/"
cp "$demo/phone.json" "$out/phone/"
cp "$demo/input.json" "$out/input/"
cp "$demo/scenario.json" "$out/scenario/"
for t in "$demo"/battle/models/*.prefab "$demo"/battle/fx/*.prefab "$demo"/tiles/*.prefab; do
  cp "$t" "$out/template/"
done
cp "$demo"/controllers/*.controller "$out/animator/"
"$dev/tools/vorpack/vorpack" navmesh --out "$out/navmesh/ground.navmesh" "$demo/battle/ground.json" >/dev/null
for d in "$out"/*/; do echo "$(basename "$d"): $(ls "$d" | wc -l) seeds"; done
