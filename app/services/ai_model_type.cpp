/*
 * A fixed table of eleven rows gives each AiModelType its enum name, service model id, selector
 * label and kind. The lookups below scan that table by value. The one row without an id builds its
 * id from a build setting. endpoint() and toString() compose their text from these row fields.
 */
#include "ai_model_type.h"

#include "settings/build_settings.h"

namespace zoda {

namespace {

struct Row {
    AiModelType value;
    const char* name;
    // Only the vilt row leaves this null; modelId() then puts the publisher setting in front of
    // "/vilt-b32-finetuned-vqa".
    const char* id;  // nullptr: built from a setting
    const char* displayName;
    const char* kind;
};

// The rows follow the enum's order, so values() lists the models in selector order.
const Row kRows[] = {
    {AiModelType::qwen3, "qwen3", "Qwen/Qwen3-4B-Instruct-2507", "Qwen3 4B (Local)", "text"},
    {AiModelType::groq, "groq", "groq-llama-70b", "Groq Llama 3.3", "text"},
    {AiModelType::pollinationsGpt, "pollinationsGpt", "pollinations-openai", "⭐ GPT-5 Nano (FREE)",
     "text"},
    {AiModelType::pollinationsGptFast, "pollinationsGptFast", "pollinations-fast",
     "⚡ GPT-4.1 Nano (FREE)", "text"},
    {AiModelType::pollinationsBidara, "pollinationsBidara", "pollinations-bidara",
     "🚀 BIDARA NASA (FREE)", "text"},
    {AiModelType::pollinationsMistral, "pollinationsMistral", "pollinations-mistral",
     "⚡ Mistral 3.2", "text"},
    {AiModelType::sdxl, "sdxl", "stabilityai/stable-diffusion-xl-base-1.0", "Stable Diffusion XL",
     "image"},
    {AiModelType::openjourney, "openjourney", "prompthero/openjourney-v4", "OpenJourney v4",
     "image"},
    {AiModelType::pollinationsFlux, "pollinationsFlux", "pollinations-flux", "Pollinations FLUX",
     "image"},
    {AiModelType::vilt, "vilt", nullptr, "VILT VQA", "vqa"},
    {AiModelType::blip, "blip", "Salesforce/blip-vqa-capfilt-large", "BLIP VQA", "vqa"},
};

// A linear scan over eleven rows; a value missing from the table falls back to the first row, so
// it reads as qwen3.
const Row& row(AiModelType model) {
    for (const Row& r : kRows) {
        if (r.value == model) return r;
    }
    return kRows[0];
}

}  // namespace

namespace aiModel {

QList<AiModelType> values() {
    QList<AiModelType> list;
    for (const Row& r : kRows) list << r.value;
    return list;
}

QString modelId(AiModelType model) {
    const Row& r = row(model);
    if (r.id) return QString::fromUtf8(r.id);
    // For vilt with the publisher setting P, this gives "P/vilt-b32-finetuned-vqa".
    return settings::value("ZODA_BYTEZ_VILT_PUBLISHER") + QStringLiteral("/vilt-b32-finetuned-vqa");
}

QString displayName(AiModelType model) {
    return QString::fromUtf8(row(model).displayName);
}

QString kind(AiModelType model) {
    return QString::fromUtf8(row(model).kind);
}

QString endpoint(AiModelType model) {
    // For blip with base address B, this gives "B/models/v2/Salesforce/blip-vqa-capfilt-large".
    return settings::value("ZODA_BYTEZ_BASE_URL") + QStringLiteral("/models/v2/") + modelId(model);
}

// The table holds no provider column, so this switch names the five such models by hand; a model
// added to that group must be added here as well.
bool isPollinationsModel(AiModelType model) {
    switch (model) {
        case AiModelType::pollinationsGpt:
        case AiModelType::pollinationsGptFast:
        case AiModelType::pollinationsBidara:
        case AiModelType::pollinationsMistral:
        case AiModelType::pollinationsFlux:
            return true;
        default:
            return false;
    }
}

}  // namespace aiModel

QString toString(AiModelType model) {
    // For example, pollinationsFlux gives "AiModelType.pollinationsFlux"; the enum name comes from
    // the row, not the display label.
    return QStringLiteral("AiModelType.") + QString::fromUtf8(row(model).name);
}

}  // namespace zoda
