#!/usr/bin/env bash
# Ctrl+S on src/main.rs of a host project of the user's: its own README.md,
# build script and target configuration stay byte for byte as they were,
# the output panel and standard output name each one left alone, the status
# says so, and only the board's missing files are added. rustfmt is the
# real one when this machine has it.
source "$(dirname "$0")/lib.sh"
begin_test "$@"
real_rustfmt=$(command -v rustfmt || true)
export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}" CARGO_HOME="${CARGO_HOME:-$HOME/.cargo}"
private_project "$work"
mkdir -p "$work/bin" "$work/before"
if [[ -n "$real_rustfmt" ]]; then ln -s "$real_rustfmt" "$work/bin/rustfmt"; fi

host_project "$project"
printf '# host\n\nMy own notes about this project.\n' >"$project/README.md"
printf 'fn main() {\n    println!("cargo:rerun-if-changed=build.rs");\n}\n' >"$project/build.rs"
mkdir -p "$project/.cargo"
printf '[build]\njobs = 2\n' >"$project/.cargo/config.toml"
printf 'fn main() {\n    println!("host");\n}\n' >"$main_rs"
# Shown dimmed in the tree (screenshot host_save_1_tree): a build's target
# folder and what the project's .gitignore names.
mkdir -p "$project/target/debug"
printf '/notes.log\n' >"$project/.gitignore"
echo "scratch" >"$project/notes.log"
for file in Cargo.toml README.md build.rs .cargo/config.toml; do
  mkdir -p "$(dirname "$work/before/$file")"
  cp -p "$project/$file" "$work/before/$file"
done

start_xvfb
cd "$work"
PATH="$work/bin:/usr/bin:/bin" "$OAKBENCH" "$project" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window_up "$work"

# The tree lists folders first: the root, then .cargo, src and target,
# then the files; src opens, then main.rs below it.
step click 67 71
step click 67 131
screenshot host_save_1_tree
step click 92 161
step key ctrl+s
wait_for 5 grep -q 'Left README.md alone' "$work/stdout" ||
  fail "the save did not say it left README.md alone: $(cat "$work/stdout")"
sleep 1
screenshot host_save_2_saved

for file in Cargo.toml README.md build.rs .cargo/config.toml; do
  cmp -s "$project/$file" "$work/before/$file" || fail "saving changed the user's $file: $(cat "$project/$file")"
done
for file in README.md build.rs .cargo/config.toml; do
  grep -qxF "⚠️ Left $file alone: it is not the board's template" "$work/stdout" ||
    fail "no line names $file as left alone: $(cat "$work/stdout")"
done
for file in calculate-memory.rhai memory.x cargo-generate.toml LICENSE-MIT LICENSE-APACHE; do
  [[ -s "$project/$file" ]] || fail "saving did not add the missing $file"
done
grep -q 'Wrote Cargo.toml' "$work/stdout" && fail "the user's manifest was announced as written"

close_app
passed
