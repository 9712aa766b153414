#pragma once

// The value transformers of the higher layers that bindings find by name: registered once when
// launching has finished.
namespace bindingtransformers {

// "ZqTagsTransformer" (over the main context of the library open at each use),
// "ZqTemplateTokenTransformer" and "QYTokenTransformer".
void registerAll();

} // namespace bindingtransformers
