// Commented starting configurations, one per kind of sample, written by
// `sc3d --template SHAPE` as named-key TOML.
#pragma once

#include <string>
#include <vector>

struct config_template {
    const char* name;     // the SHAPE of --template
    const char* summary;  // one line for --template list
    const char* text;     // the TOML file
};

// Every template, in the order of the list.
const std::vector<config_template>& config_templates();

// The template called `name`, or nullptr.
const config_template* find_template(const std::string& name);

// "block, sphere, ...": the names, for a message.
std::string template_names();

// The text of `--template list`: one line per template.
std::string template_list();
