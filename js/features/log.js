// Log lines go through the host's nativeLogInfo; without a host (node tests) they are dropped.

export const LEVEL = { error: 1, warning: 2, info: 4, debug: 16, verbose: 32 };

export function log(level, message) {
  const sink = globalThis.nativeLogInfo;
  if (typeof sink === 'function') sink(level, 'features', message);
}
