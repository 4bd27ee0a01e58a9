// The page's command functions against the backend's own command table and request records, read
// from the C++ sources: a command, an argument or a request field renamed on one side fails here.
import { afterEach, describe, expect, it } from 'vitest';
import tableSource from '../../../src/commands/command_table.cpp?raw';
import recordsSource from '../../../src/commands/request_records.cpp?raw';
import * as commands from './commands';
import type { AppConfig } from './records';

// name → argument keys, from `command<&body>("name", "arg", ...)` and `async_command<...>(...)`.
function commandTable(): Map<string, string[]> {
  const table = new Map<string, string[]>();
  for (const [, quoted] of tableSource.matchAll(/command<&[\w:]+>\(([^)]*)\)/g)) {
    const [name, ...args] = [...quoted.matchAll(/"([^"]+)"/g)].map((match) => match[1]);
    table.set(name, args);
  }
  return table;
}

// record name → field keys, from `read_json_record<R>(value, "Name", {json_field("key", ...), ...})`.
function requestRecords(): Map<string, string[]> {
  const records = new Map<string, string[]>();
  for (const [, name, fields] of recordsSource.matchAll(/read_json_record<\w+>\(\w+,\s*"(\w+)",\s*\{([^;]*?)\}\)/g))
    records.set(name, [...fields.matchAll(/json_field\("(\w+)"/g)].map((match) => match[1]));
  return records;
}

const bytes = new Uint8Array([1]);
const config: AppConfig = {
  maxConcurrentTasks: 1,
  deeplMode: 'free',
  deeplFreeApiKey: 'k',
  deeplProApiKey: 'k',
  googleTranslateEnabled: true,
  googleTranslateApiKey: 'k',
  inpaintModel: 'lama',
};
const cloudItem = { fileName: 'a.png', filePath: '/a.png', sourceLang: 'zh', targetLang: 'en', modelKey: 'm', ignoreProduct: true, accessToken: 't', imageBytes: bytes };

// Every command function with every argument given, so no optional key is left out.
const CALLS: Record<string, unknown[]> = {
  createTranslationTaskFromPath: ['/a.png', 'zh', 'en'],
  createBatchTranslationTasks: [['/a.png'], 'zh', 'en', 'custom_dir', '/out'],
  createCloudTranslationTasks: [[cloudItem], 'custom_dir', '/out'],
  getTranslationTask: ['t'],
  listTranslationTasks: [10],
  pauseTranslationTask: ['t'],
  resumeTranslationTask: ['t'],
  retryTranslationTask: ['t'],
  deleteTranslationTask: ['t'],
  pauseTranslationTasks: ['failed'],
  resumeTranslationTasks: ['failed'],
  clearTranslationTasks: ['failed'],
  listProjects: [10],
  getProject: ['p'],
  getProjectForTask: ['t'],
  readProject: ['p'],
  saveProject: ['p', '{}', bytes],
  deleteProject: ['p'],
  getAppConfig: [],
  setAppConfig: [config],
  syncUiLanguageCommand: ['en'],
  appendDiagnosticLog: ['c', 'm'],
  getDiagnosticLogPathsCommand: [],
  getRuntimeSetupState: [],
  startRuntimeBundleDownload: [],
  getRuntimeBundleDownloadProgress: [],
  startPythonServices: [],
  getEngineWarmupStatus: [],
  isTranslationRuntimeReady: [],
  checkAppRelease: [],
  remapDataDirPathCommand: ['/p'],
  readDataDirFileCommand: ['/p'],
  writeDataDirFile: ['/p', bytes],
  pickSecurityScopedImageFiles: [true],
  pickSecurityScopedDirectory: [],
  readSecurityScopedFile: ['/p'],
  saveSecurityScopedBytes: [bytes, 'a.png', [{ name: 'PNG', extensions: ['png'] }]],
  openFilesAndFoldersPrivacySettings: [],
  downloadUrlToLocal: ['https://a', '/p'],
  inpaintImageLocal: ['/i', '/m', '/o', 'lama'],
};

// Which request record a command's object argument is read as.
const REQUEST_RECORDS: Record<string, Record<string, string>> = {
  create_translation_task_from_path: { request: 'CreateTranslationTaskFromPathRequest' },
  create_batch_translation_tasks: { request: 'CreateBatchTranslationRequest' },
  create_cloud_translation_tasks: { request: 'CreateCloudTranslationTasksRequest', 'request.items': 'CreateCloudTranslationTaskRequest' },
  set_app_config: { config: 'AppConfig' },
  save_security_scoped_bytes: { filters: 'SaveDialogFilter' },
};

function recordCalls(): { cmd: string; args: Record<string, unknown> }[] {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  (globalThis as { window?: unknown }).window = {
    __QUORVIN_SHELL__: {
      invoke: (cmd: string, args: Record<string, unknown> = {}) => {
        calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
        return Promise.resolve(cmd.startsWith('read_') && cmd.endsWith('_file') ? [1] : null);
      },
      plugin: () => Promise.resolve(null),
      assetBase: '',
    },
  };
  return calls;
}

afterEach(() => delete (globalThis as { window?: unknown }).window);

describe('command functions and the backend command table', () => {
  const table = commandTable();
  const records = requestRecords();

  it('reads the C++ sources', () => {
    expect(table.size).toBeGreaterThan(40);
    expect(table.get('save_project')).toEqual(['projectId', 'projectJson', 'coverPngBytes']);
    expect(records.get('AppConfig')).toContain('inpaintModel');
  });

  it('names only commands of the table wherever the page invokes one', () => {
    const pages = import.meta.glob<string>(['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}'], { query: '?raw', import: 'default', eager: true });
    const named = Object.values(pages).flatMap((text) => [...text.matchAll(/invokeCommand(?:<[^(]*>)?\(\s*'(\w+)'/g)].map((match) => match[1]));
    expect(named.length).toBeGreaterThan(40);
    expect(named.filter((name) => !table.has(name))).toEqual([]);
  });

  it('has a call for every command function the page exports', () => {
    const functions = Object.entries(commands).filter(([name, value]) => typeof value === 'function' && name !== 'statusFilterArgument');
    expect(functions.map(([name]) => name).sort()).toEqual(Object.keys(CALLS).sort());
  });

  it.each(Object.entries(CALLS))('%s sends a command of the table with its argument names', async (name, args) => {
    const calls = recordCalls();
    await (commands as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>)[name](...args);
    expect(calls).toHaveLength(1);
    const [{ cmd, args: sent }] = calls;
    expect(table.has(cmd), cmd).toBe(true);
    expect(Object.keys(sent).sort()).toEqual([...table.get(cmd)!].sort());
    for (const [path, record] of Object.entries(REQUEST_RECORDS[cmd] ?? {})) {
      const [key, inner] = path.split('.');
      const values = inner ? (sent[key] as Record<string, unknown[]>)[inner] : [sent[key]].flat();
      for (const value of values as Record<string, unknown>[]) expect(Object.keys(value).sort(), `${cmd} ${path}`).toEqual([...records.get(record)!].sort());
    }
  });
});
