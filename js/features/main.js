// Entry of the feature script: the two global functions the host calls with the document as JSON
// text and a configuration object. Both answer a plain object; a document that cannot be read
// gives { success: false }.

import { parseFeatures, parseFound } from './features.js';
import { log, LEVEL } from './log.js';

function guarded(name, run) {
  return (json, config) => {
    try {
      const doc = JSON.parse(String(json));
      if (!doc || typeof doc !== 'object') return { success: false };
      return run(doc, config);
    } catch (error) {
      log(LEVEL.warning, `${name} failed: ${error?.name ?? 'error'}`);
      return { success: false };
    }
  };
}

globalThis.hostParseFeatures = guarded('hostParseFeatures', parseFeatures);
globalThis.hostParseFound = guarded('hostParseFound', parseFound);
