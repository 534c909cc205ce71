#!/usr/bin/env bash
# The shipped locale folder: the game starts with no localization diagnostics, Chinese is
# language 0, and every key the game looks up has a non-empty text (and every font key a font)
# in both languages.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

keys=(
  battle.menu.mercy.flee battle.result.won battle.result.lv_up battle.result.fled.reward
  battle.result.fled.0 battle.result.fled.1 battle.result.fled.2 battle.result.fled.3
  item.eat item.equip item.heal.all item.heal.part
  item.drop.0 item.drop.1 item.drop.2 item.drop.3 item.drop.4
  item.toy_knife.name item.toy_knife.info item.bandage.name item.bandage.info item.bandage.use.0
  item.faded_ribbon.name item.faded_ribbon.name.short item.faded_ribbon.info
  item.stick.name item.stick.info item.stick.use
  menu.continue menu.settings menu.confirm.title menu.confirm.title.reset
  menu.confirm.title.vesk menu.confirm.title.belna menu.confirm.title.thorn menu.confirm.title.rook
  menu.confirm.title.hollow menu.confirm.title.ember menu.confirm.title.gale menu.confirm.title.aster
  menu.confirm.title.moss menu.confirm.title.wick menu.confirm.title.fennel menu.confirm.title.brindle
  ui.menu.item ui.menu.stat ui.menu.phone ui.menu.item.use ui.menu.item.info ui.menu.item.drop
  ui.menu.stat.0 ui.menu.stat.1 ui.menu.stat.2
  ui.save.name.empty ui.save.save ui.save.return ui.save.saved ui.box.inventory ui.box.box ui.box.finish
  font.menu.0
)

# Checks of one loaded language: every key, then the two font keys the game draws with.
checks() {
  for k in "${keys[@]}"; do echo "@3 Lang_GetString \"$k\""; done
  echo '@3 Lang_IsFontExists "mono_dialog"'
  echo '@3 Lang_IsFontExists $"!Lang_GetString \"font.menu.0\""'
}
{
  echo '@3 Lang_GetNumber'
  echo '@3 Lang_GetName 0'
  checks
  # A clean switch to language 1, as a program would do it.
  echo '@3 Lang_ClearString;Lang_ClearSprite;Lang_ClearFont'
  echo '@3 Lang_LoadString 1;Lang_LoadSprite 1;Lang_LoadFont 1'
  echo '@3 Lang_GetName 1'
  checks
} > "$tmp/c.txt"

out=$("$bin" --headless --frames 5 --workdir "$tmp/d" --console "$tmp/c.txt") || fail "run exited $?: $out"

# Start-up diagnostics come before the first typed line; localization reports start "Lang:".
grep -q '^Lang:' <<<"$out" && fail "localization diagnostics: $(grep '^Lang:' <<<"$out")"
grep -qi 'error' <<<"$out" && fail "error line: $(grep -i 'error' <<<"$out")"

# Each typed line is followed by its result line; pair them up.
results=$(awk '/^\] /{cmd=substr($0,3); next} cmd!=""{print cmd "\t" $0; cmd=""}' <<<"$out")
n=$(grep -c . <<<"$results")
want=$(( 2 + 2 * (${#keys[@]} + 2) + 3 ))
[ "$n" -eq "$want" ] || fail "expected $want results, got $n:
$out"

grep -qx $'Lang_GetNumber\tReturn value: 2' <<<"$results" || fail "two languages not listed"
grep -qx $'Lang_GetName 0\tReturn value: "chinese"' <<<"$results" || fail "Chinese is not language 0"
grep -qx $'Lang_GetName 1\tReturn value: "english"' <<<"$results" || fail "English is not language 1"
empty=$(grep -P '^Lang_GetString .*\tReturn value: ""$' <<<"$results")
[ -z "$empty" ] && [ "$(grep -c $'^Lang_GetString .*\tReturn value: ".' <<<"$results")" -eq $(( 2 * ${#keys[@]} )) ] ||
  fail "keys without text:
$empty"
[ "$(grep -c $'^Lang_IsFontExists.*\tReturn value: 1$' <<<"$results")" -eq 4 ] || fail "font keys missing:
$(grep '^Lang_IsFontExists' <<<"$results")"
# The two languages really differ (the switch took effect).
zh=$(grep -m1 $'^Lang_GetString "menu.continue"' <<<"$results")
en=$(grep $'^Lang_GetString "menu.continue"' <<<"$results" | tail -1)
[ "$zh" != "$en" ] || fail "language switch had no effect: $zh"

echo "locale e2e ok"
