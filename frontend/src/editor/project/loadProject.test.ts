import { describe, expect, it } from 'vitest';
import type { ProjectRecord } from '../../backend/records';
import { readProjectDocument } from '../document';
import { editorInputOf } from './loadProject';

const BASE = 'http://127.0.0.1:9/s/asset/';
const record: ProjectRecord = {
  id: 'p1', taskId: null, name: 'page', fileName: 'page.png', projectJsonPath: '/d/tasks/t1/project.json', sourceImagePath: null,
  workDir: '/d/tasks/t1', sourceLang: null, targetLang: null, createdAt: '', updatedAt: '',
};

describe('the editor input of a document from disk', () => {
  it('keeps only object nodes in the page, at every depth, and drops lists that are not lists', () => {
    const text = JSON.stringify({
      canvas: {
        tag: 'Frame',
        children: [null, 5, 'x', [], { tag: 'Group', children: [null, { tag: 'Image', id: 'i', url: '/d/tasks/t1/a.png' }] }, { tag: 'Rect', children: 'nope' }],
      },
    });
    const document = readProjectDocument(text);
    if (!document.ok) throw new Error(document.error);
    const page = editorInputOf(record, document.value, undefined, BASE).initialCanvas;
    expect(page?.children?.map((c) => c.tag)).toEqual(['Group', 'Rect']);
    expect(page?.children?.[0].children).toEqual([{ tag: 'Image', id: 'i', url: BASE + encodeURIComponent('/d/tasks/t1/a.png') }]);
    expect(page?.children?.[1]).toEqual({ tag: 'Rect' });
  });
});
