// The bash and zsh completion scripts, written from the declarations
// (cli.h): the verbs, each verb's options and the values they take, and
// which operands and values name files.
#include "cli.h"

namespace wvtree {

namespace {

std::vector<std::string> split_words(const std::string &text) {
  std::vector<std::string> words;
  size_t from = 0;
  while ((from = text.find_first_not_of(' ', from)) != std::string::npos) {
    size_t end = text.find(' ', from);
    words.push_back(text.substr(from, end - from));
    from = end;
  }
  return words;
}

// Each verb's params, its help flag included.
struct VerbParams {
  const VerbDecl *decl;
  std::vector<Param> params;
};

std::vector<VerbParams> every_verb() {
  std::vector<VerbParams> all;
  for (const VerbDecl &decl : verbs()) {
    Values values;
    all.push_back({&decl, params_of(*make_app(decl, values))});
  }
  return all;
}

// ---- bash ----

// The walk over the words before the cursor that every verb shares: an
// option's values are skipped (and completed as files where they name
// one), other words are operands, counted to find the kind of the next.
const char kBashHelper[] = R"(# Completes the word at cword for a verb whose options are $1, with
# "option:count" of the values each takes in $2, the options taking a file
# in $3, and the kind of each operand ("file" or "other") in $4.
_wvtree_verb() {
    local options=$1 takes=$2 files=$3 i=2 operand=0 n t word
    local -a kinds=($4)
    while ((i < cword)); do
        word=${words[i]}
        n=0
        for t in $takes; do
            [[ ${t%:*} == "$word" ]] && n=${t##*:}
        done
        if ((n > 0)); then
            if ((i + n >= cword)); then
                [[ " $files " == *" $word "* ]] && _filedir
                return
            fi
            ((i += n + 1))
            continue
        fi
        [[ $word == -?* ]] || ((operand++))
        ((i++))
    done
    if [[ $cur == -?* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ ${kinds[operand]} == file ]]; then
        _filedir
    fi
}
)";

std::string bash_verb(const VerbParams &verb) {
  std::string options, takes, files, kinds;
  for (const Param &p : verb.params) {
    if (p.operand) {
      kinds += (kinds.empty() ? "" : " ") + std::string(p.file ? "file" : "other");
      continue;
    }
    for (const std::string &flag : p.flags) {
      options += (options.empty() ? "" : " ") + flag;
      if (p.values) takes += (takes.empty() ? "" : " ") + flag + ":" + std::to_string(p.values);
      if (p.file) files += (files.empty() ? "" : " ") + flag;
    }
  }
  return "    " + verb.decl->name + ")\n        _wvtree_verb '" + options + "' '" + takes + "' '" + files +
         "' '" + kinds + "'\n        ;;\n";
}

// ---- zsh ----

// text made safe inside single quotes and an _arguments description.
std::string zsh_words(const std::string &text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\'')
      out += "'\\''";
    else if (ch == '[' || ch == ']' || ch == ':' || ch == '\\')
      out += std::string("\\") + ch;
    else
      out += ch;
  }
  return out;
}

// The description up to its first clause's end: enough for a menu.
std::string first_clause(const std::string &text) {
  size_t end = text.find_first_of(";(");
  std::string clause = text.substr(0, end);
  return clause.erase(clause.find_last_not_of(' ') + 1);
}

std::string zsh_verb(const VerbParams &verb) {
  std::string out = "    " + verb.decl->name + ")\n        _arguments -S";
  int operand = 0;
  for (const Param &p : verb.params) {
    std::string action = p.file ? "_files" : " ";
    if (p.operand) {
      out += " \\\n            '" + std::to_string(++operand) + ":" + zsh_words(p.names) + ":" + action + "'";
      continue;
    }
    std::string values;
    for (const std::string &word : split_words(p.placeholder)) values += ":" + zsh_words(word) + ":" + action;
    for (const std::string &flag : p.flags)
      out += " \\\n            '" + std::string(p.repeats ? "*" : "") + flag + "[" +
             zsh_words(first_clause(p.description)) + "]" + values + "'";
  }
  return out + "\n        ;;\n";
}

} // namespace

std::string bash_completion() {
  std::vector<VerbParams> all = every_verb();
  std::string names;
  for (const VerbParams &verb : all) names += verb.decl->name + " ";
  std::string out = "# bash completion for wvtree, written from its command-line declarations.\n\n";
  out += kBashHelper;
  out += "\n_wvtree() {\n    local cur prev words cword\n    _init_completion || return\n"
         "    if ((cword == 1)); then\n        COMPREPLY=($(compgen -W '" +
         names + "--help --version' -- \"$cur\"))\n        return\n    fi\n    case ${words[1]} in\n";
  for (const VerbParams &verb : all) out += bash_verb(verb);
  out += "    esac\n}\ncomplete -F _wvtree wvtree\n";
  return out;
}

std::string zsh_completion() {
  std::vector<VerbParams> all = every_verb();
  std::string out =
      "#compdef wvtree\n# zsh completion for wvtree, written from its command-line declarations.\n\n"
      "_wvtree() {\n    local -a verbs\n    verbs=(\n";
  for (const VerbParams &verb : all)
    out += "        '" + zsh_words(verb.decl->name) + ":" + zsh_words(verb.decl->summary) + "'\n";
  out +=
      "    )\n    if ((CURRENT == 2)); then\n        _describe -t verbs 'wvtree verb' verbs\n        return\n"
      "    fi\n    local verb=$words[2]\n    shift words\n    ((CURRENT--))\n    case $verb in\n";
  for (const VerbParams &verb : all) out += zsh_verb(verb);
  out += "    esac\n}\n\n_wvtree \"$@\"\n";
  return out;
}

} // namespace wvtree
