// Feature flags the cloud service publishes. The cloud account state fills in how they are fetched;
// until it does, a reload answers the defaults, as a failed reload would.
export type RuntimeFlags = Record<string, unknown>;

export const DEFAULT_RUNTIME_FLAGS: RuntimeFlags = {};

export async function reloadRuntimeFlags(): Promise<RuntimeFlags> {
  return DEFAULT_RUNTIME_FLAGS;
}
