#!/usr/bin/env bash
# Seed corpora of the fuzz targets, from the demo's real files.
# Usage: fuzz/make_corpus.sh DEV_BUILD FUZZ_BUILD OUT_DIR
#   DEV_BUILD holds the packed demo (vorpack, demo/bundles, demo/stage), FUZZ_BUILD fuzz_seeds.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
dev=$1 fuzzbuild=$2 out=$3
demo=$src/content/demo
packed=$dev/demo
tables=($(sed -n 's/.*"name": *"\([^"]*\)".*/\1/p' "$demo/tables/tables.json"))
rm -rf "$out"
mkdir -p "$out"/{config,frames,manifest,lzma,zip,tables,settings,phone,input,scenario,template,animator,navmesh,pb}

# A first byte, then a file.
picked() { printf "\\x$(printf %02x "$1")"; cat "$2"; }

"$fuzzbuild/fuzz/fuzz_seeds" "$src" "$out"
# The remote and built-in manifests of the demo, as vorpack writes them for the server.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/"MIRROR1"/"http:\/\/127.0.0.1:8080\/fenn\/m1\/"/; s/"MIRROR2"/"http:\/\/127.0.0.1:8080\/fenn\/m2\/"/' \
  "$demo/content.json" >"$work/content.json"
"$dev/tools/vorpack/vorpack" manifest --content "$work/content.json" --bundles "$packed/bundles" \
  --remote "$work/remote/version.xml" --builtin-dir "$work/builtin" >/dev/null
cp "$work/remote/version.xml" "$out/manifest/remote.xml"
cp "$work/builtin/version.xml" "$out/manifest/builtin.xml"
# Compressed bundles.
for b in lua pb; do
  "$dev/tools/vorpack/vorpack" lzma "$packed/bundles/$b" "$out/lzma/$b.lzma" >/dev/null
done
for b in "$packed"/bundles/*; do cp "$b" "$out/zip/$(basename "$b")"; done
# Tables: the compiled files for the loaders and the codec, the sources for the compiler.
for i in "${!tables[@]}"; do
  name=${tables[$i]}
  picked "$i" "$packed/stage/pb/$name.bytes" >"$out/pb/$name"
  [ -f "$demo/tables/$name.json" ] && picked "$i" "$demo/tables/$name.json" >"$out/tables/$name.json"
done
# config_fuzz: selectors 0-6 pick a table loader, 7 the CSV reader.
config_tables=(skill SkillVocation Creature Monster SkillKeyFrames)
for i in "${!config_tables[@]}"; do
  picked "$i" "$packed/stage/pb/${config_tables[$i]}.bytes" >"$out/config/${config_tables[$i]}"
done
picked 6 "$packed/stage/pb/SkillAttackFrameMap.bytes" >"$out/config/SkillAttackFrameMap"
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
